#pragma once

#include "platform/disc/discdrive.h"

// The disc libraries' drives: libburn's writers, and files as pseudo-drives ("stdio:"),
// whose sessions libisoburn emulates like those of overwriteable media.
class DiscBurnBackend : public DiscBackend
{
public:
    static DiscBurnBackend &instance();

    // Set on the user-interface thread between scans.
    void setPseudoFiles(const QStringList &files)
    {
        m_pseudoFiles = files;
        forgetScan();
    }

    QList<DiscDevice> scan() override;
    std::unique_ptr<DiscDrive> grab(const DiscDevice &device, QString *error) override;
    // A writer's device node, or a pseudo-drive's file, is gone once it is unplugged.
    bool connected(const DiscDevice &device) const override;

private:
    QStringList m_pseudoFiles;
};
