/*
 * Puts the questions and messages of an extraction to whoever started it, through one of three
 * ways that the constructor chooses: the terminal, a dialog tool run as a child process, or
 * silence. The questions and the closing message act on that choice, and a dialog tool that fails
 * to run switches it to silence for the rest of the conversation. An answer without a value stops
 * the question: cancelled, input at its end, or no way to ask. An empty folder answer, by
 * contrast, means the proposed one.
 */
#include "platform/zip/sfx/sfxconversation.h"

#include "platform/system/shownname.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Handed to the dialog tool, which needs variables such as DISPLAY to reach the desktop.
extern char **environ;

namespace {

// The exit status of zenity and kdialog when the user cancels.
constexpr int ToolCancelled = 1;

std::string trimmed(const std::string &text)
{
    // Finding a first character guarantees a last one, so the length below cannot underflow: " a
    // b\n" has them at 1 and 3, giving 3 characters, "a b". Blanks inside stay.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void show(std::FILE *to, const std::string &text)
{
    const std::string t = trimmed(text);
    if (!t.empty()) {
        std::fputs(t.c_str(), to);
        std::fputc('\n', to);
        // Flushed at once, so that the text is out before a dialog or a prompt holds the program
        // up.
        std::fflush(to);
    }
}

// The executable of that name on the search path, or empty.
std::string onPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The bound includes the size so that the piece after the last colon is reached too. "/a::/b"
    // gives the pieces 0-2, 3-3 and 4-6; the empty middle one, which a shell would take as the
    // current folder, is skipped.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + '/' + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool hasDisplay()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(name);
        // A variable that is set but empty counts as no display.
        if (value && *value)
            return true;
    }
    return false;
}

// zenity turns backslash sequences of its texts into characters; kept as typed.
std::string zenityText(const std::string &text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string absolute(std::string folder, const std::string &base)
{
    // Only the user's own "~" is expanded: with HOME=/home/u, "~/x" becomes /home/u/x, while
    // "~bob/x" is taken as a relative name below `base`. An empty folder is returned empty.
    if (folder == "~" || folder.rfind("~/", 0) == 0) {
        const char *home = std::getenv("HOME");
        if (home && *home)
            folder = home + folder.substr(1);
    }
    return folder.empty() || folder.front() == '/' ? folder : base + '/' + folder;
}

std::string currentFolder()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

} // namespace

SfxConversation::SfxConversation(const SfxTexts &texts, bool desktop)
    : m_texts(texts)
{
    // Standard input decides, since answers are read from it; a terminal there wins even where a
    // desktop is allowed. Zenity is tried before kdialog, and with neither found the way keeps its
    // initial value, Silent.
    if (::isatty(STDIN_FILENO)) {
        m_way = Way::Terminal;
    } else if (desktop && hasDisplay()) {
        m_tool = onPath("zenity");
        m_zenity = !m_tool.empty();
        if (m_tool.empty())
            m_tool = onPath("kdialog");
        if (!m_tool.empty())
            m_way = Way::Dialog;
    }
}

void SfxConversation::introduce()
{
    show(stdout, m_texts.title);
    show(stdout, m_texts.introduction);
}

// Echo goes off before the prompt shows, so that nothing typed after it is echoed.
std::optional<std::string> SfxConversation::readLine(const std::string &prompt, bool hidden)
{
    termios before{};
    // Echo is touched only when the present settings could be read, because `before` is what gets
    // restored afterwards.
    const bool quiet = hidden && ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        // Only the echo goes: the terminal still edits the line, so backspace keeps working.
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::fputs(prompt.c_str(), stdout);
    std::fflush(stdout);
    std::string line;
    // Tells an empty line from the end of input: Enter alone gives an empty string, the end of
    // input with nothing before it gives no value.
    bool got = false;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        got = true;
        if (c == '\n')
            break;
        line += char(c);
    }
    if (quiet) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
        // The user's Enter was not echoed, so the line is ended here.
        std::fputc('\n', stdout);
    }
    if (!got)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Runs the dialog tool with its arguments handed over as they are (no shell) and
// returns what it printed, without the line end; nothing when it was cancelled. A tool
// that cannot run (no display it can reach) is not asked again: the conversation
// goes on without asking.
std::optional<std::string> SfxConversation::runTool(const std::vector<std::string> &args)
{
    // The pointers borrow from m_tool and `args`, which must stay unchanged until the spawn; the
    // null ends the list.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(m_tool.c_str()));
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    // Both ends close by themselves in the child; the copy made onto its standard output does not
    // inherit that flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, m_tool.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed before reading, or the loop below would never see
    // the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string output;
    char buffer[4096];
    // Read to the end before waiting, since a tool blocked on a full pipe would never exit. An
    // interrupted read gives -1, appended as 0 bytes, and is repeated.
    for (ssize_t n; spawned == 0 && ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR));)
        output.append(buffer, std::size_t(std::max<ssize_t>(n, 0)));
    ::close(out[0]);
    int status = 0;
    const bool exited = spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    // Status 1 is a cancel and keeps the dialogs; any other failure, including death by a signal,
    // ends them.
    if (!exited || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != ToolCancelled))
        m_way = Way::Silent;
    if (!exited || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // One line end only, so that blanks belonging to a password survive.
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// The arguments of one dialog of the tool: "folder" (a text box holding `value`),
// "password", "info" or "error".
std::vector<std::string> SfxConversation::toolArgs(const std::string &kind, const std::string &text, const std::string &value)
{
    const std::string title = trimmed(m_texts.title);
    std::vector<std::string> args;
    if (m_zenity) {
        if (kind == "folder")
            args = {"--entry", "--text", zenityText(text), "--entry-text", value};
        else if (kind == "password")
            args = {"--entry", "--hide-text", "--text", zenityText(text)};
        else
            args = {"--" + kind, "--no-markup", "--text", zenityText(text)};
        if (!title.empty())
            args.insert(args.end(), {"--title", title});
        return args;
    }
    // Kdialog takes the text right after the option naming the dialog, and the proposed folder
    // after that.
    if (kind == "folder")
        args = {"--inputbox", text, value};
    else if (kind == "password")
        args = {"--password", text};
    else
        args = {kind == "info" ? "--msgbox" : "--error", text};
    if (!title.empty())
        args.insert(args.end(), {"--title", title});
    return args;
}

std::optional<std::string> SfxConversation::askFolder(const std::string &proposed, const std::string &baseFolder)
{
    std::optional<std::string> answer;
    switch (m_way) {
    case Way::Silent:
        return proposed;
    case Way::Terminal:
        answer = readLine("Folder to extract to [" + ShownName::escaped(proposed) + "]: ", false);
        if (answer && trimmed(*answer).empty())
            return proposed;
        return answer ? std::optional(absolute(trimmed(*answer), currentFolder())) : std::nullopt;
    case Way::Dialog: {
        std::string text = trimmed(m_texts.introduction);
        text += text.empty() ? "Folder to extract to:" : "\n\nFolder to extract to:";
        answer = runTool(toolArgs("folder", text, proposed));
        // The way is looked at again because runTool returns no value both for a cancel and for a
        // failed tool; only the failure falls back to the proposed folder.
        if (m_way == Way::Silent || (answer && trimmed(*answer).empty()))
            return proposed;
        return answer ? std::optional(absolute(trimmed(*answer), baseFolder)) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<std::string> SfxConversation::askPassword(bool again)
{
    const std::string text = again ? "The password is wrong. Password:" : "The files are protected by a password. Password:";
    switch (m_way) {
    case Way::Silent:
        return std::nullopt;
    case Way::Terminal:
        // Returned untrimmed, unlike a folder, as blanks may be part of the password.
        return readLine(text + ' ', true);
    case Way::Dialog:
        return runTool(toolArgs("password", text, {}));
    }
    return std::nullopt;
}

void SfxConversation::finish(bool success, const std::string &details)
{
    std::string text = trimmed(details);
    if (success) {
        show(stdout, m_texts.success);
        show(stdout, details);
        show(stdout, m_texts.readme);
        // Kept aside because `text` is rebuilt in the order success, details, readme. Empty parts
        // leave no gap: "Done", "/x" and no readme give "Done\n\n/x".
        const std::string where = text;
        text = trimmed(m_texts.success);
        for (const std::string &more : {where, trimmed(m_texts.readme)}) {
            if (!more.empty())
                text += (text.empty() ? "" : "\n\n") + more;
        }
    } else {
        show(stderr, details);
    }
    // The result does not matter here: the text has already gone to the standard streams.
    if (m_way == Way::Dialog && !text.empty())
        runTool(toolArgs(success ? "info" : "error", text, {}));
}
