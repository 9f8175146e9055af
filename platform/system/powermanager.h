#pragma once

// Shuts the machine down: the system's manager asks systemd-logind over D-Bus.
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

    // The manager in use. It stands alone (powermanagerinstance.cpp, see
    // pendrel_stand_alone) so that a test binary can link one that only records.
    static PowerManager &instance();
};

class LogindPowerManager : public PowerManager
{
public:
    bool exitSession(int flags) override;
};
