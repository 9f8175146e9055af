#include "program/ui/animations.h"

#include "platform/ole/componenterror.h"
#include "program/run/destinationpaths.h"
#include "program/ui/animationcontrol.h"
#include "program/ui/programclips.h"
#include "program/ui/windowhelpers.h"

#include <QFile>

namespace modCommon {

namespace {

const char *const TagProperty = "Tag";

void writeClip(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw ComponentError(file.error(), QStringLiteral("Cannot write the clip to %1: %2").arg(path, file.errorString()),
                             QStringLiteral("modCommon"));
}

} // namespace

void LoadVideo(AnimationControl *AniCtrl, int ResourceID)
{
    const QByteArray bytes = ProgramClips::resource(ResourceID);
    if (bytes.isEmpty())
        throw ComponentError(326, QStringLiteral("Resource with identifier %1 not found").arg(ResourceID),
                             QStringLiteral("modCommon"));
    UnLoadVideo(AniCtrl);

    const QString path = pGetTempFileName(QStringLiteral("ANI"));
    sTempAni = path;
    try {
        writeClip(path, bytes);
        AniCtrl->setProperty(TagProperty, QString::number(ResourceID));
        AniCtrl->Open(path);
    } catch (...) {
        AniCtrl->setProperty(TagProperty, QString());
        modFunctions::KillFile(path);
        throw;
    }
    AniCtrl->Play();
}

void UnLoadVideo(AnimationControl *AniCtrl)
{
    const QString path = AniCtrl->FileName();
    if (path.isEmpty())
        return;
    AniCtrl->Close();
    AniCtrl->setProperty(TagProperty, QString());
    modFunctions::KillFile(path);
}

} // namespace modCommon
