#pragma once

#include <memory>

// Shuts the machine down. The system's manager asks systemd-logind over D-Bus; tests
// install one that only records.
class PowerManager
{
public:
    // The classic exit flags, kept so that callers and tests speak of the same request.
    enum Flag : int {
        Shutdown = 1,
        Force = 4,
    };

    virtual ~PowerManager() = default;

    // Asks for a shutdown (flags holds Shutdown, and Force not to wait for programs
    // that hold it up). Returns once the request is made; false when it was refused.
    virtual bool exitSession(int flags) = 0;

    static PowerManager &instance();
    // Installs a manager; nullptr restores the system's.
    static void setInstance(std::unique_ptr<PowerManager> manager);
};

class LogindPowerManager : public PowerManager
{
public:
    bool exitSession(int flags) override;
};
