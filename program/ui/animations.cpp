#include "program/ui/animations.h"

#include "platform/ole/componenterror.h"
#include "platform/profile/sharedfolderfile.h"
#include "program/run/destinationpaths.h"
#include "program/ui/animationcontrol.h"
#include "program/ui/programclips.h"
#include "program/ui/windowhelpers.h"

#include <QFile>

namespace modCommon {

namespace {

const char *const TagProperty = "Tag";

// The temporary file of the clip a control shows, owned by the control: it is deleted
// when the clip is unloaded, or with the control when that goes first.
class ClipFile : public QObject
{
public:
    static inline const QString Name = QStringLiteral("aniClipFile");

    ClipFile(const QString &path, QObject *control)
        : QObject(control)
        , m_Path(path)
    {
        setObjectName(Name);
    }
    ~ClipFile() override { modFunctions::KillFile(m_Path); }

private:
    QString m_Path;
};

QObject *clipFileOf(const AnimationControl *control)
{
    return control->findChild<QObject *>(ClipFile::Name, Qt::FindDirectChildrenOnly);
}

void writeClip(const QString &path, const QByteArray &bytes)
{
    QFile file;
    SharedFolderFile::Refusal refused;
    if (!SharedFolderFile::openForWriting(file, path, false, refused) || file.write(bytes) != bytes.size() || !file.flush())
        throw ComponentError(file.error(), QStringLiteral("Cannot write the clip to %1: %2").arg(path, file.errorString()),
                             QStringLiteral("modCommon"));
}

// Writes the clip to a new temporary file that the control owns and opens it there.
void openClip(AnimationControl *control, int resourceId, const QByteArray &bytes)
{
    const QString path = pGetTempFileName(QStringLiteral("ANI"));
    sTempAni = path;
    auto *file = new ClipFile(path, control);
    try {
        writeClip(path, bytes);
        control->setProperty(TagProperty, QString::number(resourceId));
        control->Open(path);
    } catch (...) {
        control->setProperty(TagProperty, QString());
        delete file;
        throw;
    }
}

} // namespace

void LoadVideo(AnimationControl *AniCtrl, int ResourceID)
{
    const QByteArray bytes = ProgramClips::resource(ResourceID);
    if (bytes.isEmpty())
        throw ComponentError(326, QStringLiteral("Resource with identifier %1 not found").arg(ResourceID),
                             QStringLiteral("modCommon"));
    UnLoadVideo(AniCtrl);
    try {
        openClip(AniCtrl, ResourceID, bytes);
    } catch (const ComponentError &) {
        // The clip is only shown: where the temporary folder takes no file, the control
        // stays empty and the work it goes with goes on.
        return;
    }
    AniCtrl->Play();
}

void UnLoadVideo(AnimationControl *AniCtrl)
{
    QObject *file = clipFileOf(AniCtrl);
    if (!file)
        return;
    AniCtrl->Close();
    AniCtrl->setProperty(TagProperty, QString());
    delete file;
}

} // namespace modCommon
