#pragma once

#include "platform/zip/sfx/sfxarchive.h"

#include <optional>
#include <string>
#include <vector>

// How the extractor talks with its user. On a terminal it asks there; started without
// one (from a file manager) it asks through the desktop's dialog tool (zenity or
// kdialog) when `desktop` allows it and there is a display and one of them; else it
// asks nothing and takes the proposed folder. Texts always go to the standard output
// as well.
class SfxConversation
{
public:
    SfxConversation(const SfxTexts &texts, bool desktop);

    // Shows the title and the introduction.
    void introduce();
    // The folder to extract to, absolute (a relative answer counts from the current
    // folder on a terminal, else from `baseFolder`); nothing when the user cancels.
    std::optional<std::string> askFolder(const std::string &proposed, const std::string &baseFolder);
    // The password; nothing when the user cancels or cannot be asked.
    std::optional<std::string> askPassword(bool again);
    // The outcome: the success text, `details` (where the files went) and the readme, or
    // what went wrong (`details`).
    void finish(bool success, const std::string &details);

private:
    enum class Way { Terminal, Dialog, Silent };
    std::optional<std::string> readLine(const std::string &prompt, bool hidden);
    std::optional<std::string> runTool(const std::vector<std::string> &args);
    std::vector<std::string> toolArgs(const std::string &kind, const std::string &text, const std::string &value);

    SfxTexts m_texts;
    Way m_way = Way::Silent;
    std::string m_tool;
    bool m_zenity = false;
};
