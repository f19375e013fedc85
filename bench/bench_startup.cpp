// Start-up of the bench as its user sees it, against a bare Qt program doing the same
// (baseline_startup, beside this program in the build's bin folder).
//
// Figures, each the median over the runs of the program divided by the baseline's:
//   startup-note    from the process's start to the start-up note painted on the screen;
//   startup-window  from the note's dismissal to the main window's first complete paint
//                   (the tree's first level and both lists shown).
//
// Method. The bench starts an X server of its own (Xvfb on a free display, no window
// manager) and watches it over xcb as one more client; the programs measured carry no
// hook. "Painted" is read from the screen's pixels: from the moment a new top-level window
// is mapped, its picture is fetched (GetImage) as fast as the server answers, and each
// picture is kept as a hash with the time it was seen. Once the picture has stayed the
// same for a quiet second, it is the window's complete paint, and the figure's end is the
// first moment of that last unchanged stretch: the first time the screen showed it. A
// final picture of one colour (nothing painted) fails the run. The note is dismissed with
// a Return key press and release sent to it (SendEvent, after giving it the input focus);
// the moment of sending is the second figure's start. Both sides are measured the same way:
// each builds its main window (its lists filling) before its note shows and only shows the
// window once the note is dismissed, so the second figure is, for both, showing and painting
// a window that is already built. Both programs are started alike
// (fork and exec) and see the same display, environment and empty home. The program and
// the baseline take turns, run after run, so drift hits both alike; the ranges printed
// beside the medians show the spread. The bench reads a small namespace built in a
// temporary folder (SHELLBENCH_NAMESPACE).
//
// Usage: bench_startup [runs] (default 11).
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto quiet = std::chrono::milliseconds(1000);
constexpr auto patience = std::chrono::seconds(30);
// Between two looks at the screen: short against the figures, long enough that the
// watching does not crowd the X server that the measured program draws through.
constexpr auto pace = std::chrono::microseconds(500);

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

double milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// A child process, ended and reaped when it goes out of scope.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& directory, int keepFd = -1, bool quiet = false)
    {
        std::vector<char*> args, envp;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        for (const auto& entry : env)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        m_pid = fork();
        if (m_pid < 0)
            fail("fork failed");
        if (m_pid == 0) {
            if (!directory.empty() && chdir(directory.c_str()) != 0)
                _exit(126);
            if (quiet) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
            }
            for (int fd = 3; fd < 256; ++fd) {
                if (fd != keepFd)
                    close(fd);
            }
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Fails when the child has ended on its own.
    void checkRunning()
    {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_ended = true;
            fail("a measured program ended early with status " + std::to_string(status));
        }
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
};

struct Settled {
    xcb_window_t window = 0;
    Clock::time_point paintedAt;
};

class Screen {
public:
    explicit Screen(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot connect to the X server on " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_returnKey = keycodeOf(0xff0d); // XK_Return
    }
    ~Screen() { xcb_disconnect(m_connection); }

    // A mapped top-level window other than `other`, or 0.
    xcb_window_t mappedWindow(xcb_window_t other)
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            fail("cannot list the screen's windows");
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i) {
            auto* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            if (attributes && children[i] != other &&
                attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
                found = children[i];
            free(attributes);
        }
        free(tree);
        return found;
    }

    // A hash of the window's picture and size; nullopt when the window has gone. The
    // second value says whether the picture holds more than one colour.
    std::optional<std::pair<size_t, bool>> picture(xcb_window_t window)
    {
        auto* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry)
            return std::nullopt;
        const uint16_t width = geometry->width, height = geometry->height;
        free(geometry);
        auto* image = xcb_get_image_reply(m_connection,
                                          xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        window, 0, 0, width, height, ~0u),
                                          nullptr);
        if (!image)
            return std::nullopt;
        const auto* data = reinterpret_cast<const char*>(xcb_get_image_data(image));
        const std::string_view pixels(data, xcb_get_image_data_length(image));
        const size_t hash = std::hash<std::string_view>{}(pixels) ^ (size_t(width) << 16 | height);
        const bool coloured =
            pixels.size() >= 8 && pixels.find_first_not_of(pixels.substr(0, 4)) != pixels.npos;
        free(image);
        return std::pair{hash, coloured};
    }

    // Sends Return, pressed and released, to the window, and gives it the input focus.
    void pressReturn(xcb_window_t window)
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        for (uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = m_returnKey;
            event.root = m_root;
            event.event = window;
            event.child = XCB_NONE;
            event.same_screen = 1;
            event.time = XCB_CURRENT_TIME;
            xcb_send_event(m_connection, 1, window, XCB_EVENT_MASK_KEY_PRESS,
                           reinterpret_cast<const char*>(&event));
        }
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync()
    {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* map = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count),
            nullptr);
        if (!map)
            fail("cannot read the keyboard mapping");
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        xcb_keycode_t found = 0;
        for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i) {
            if (syms[i] == keysym)
                found = xcb_keycode_t(setup->min_keycode + i / map->keysyms_per_keycode);
        }
        free(map);
        if (!found)
            fail("the X server's keyboard has no Return key");
        return found;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_returnKey = 0;
};

// Waits for a mapped window other than `other`, then for its picture to settle.
Settled watchPaint(Screen& screen, Child& child, xcb_window_t other, const char* what)
{
    const auto deadline = Clock::now() + patience;
    Settled settled;
    while (!(settled.window = screen.mappedWindow(other))) {
        child.checkRunning();
        if (Clock::now() > deadline)
            fail(std::string("no window mapped for ") + what);
        std::this_thread::sleep_for(pace);
    }
    std::optional<size_t> last;
    bool coloured = false;
    for (;;) {
        const Clock::time_point at = Clock::now();
        const auto seen = screen.picture(settled.window);
        if (!seen)
            fail(std::string("the window went away while waiting for ") + what);
        if (seen->first != last) {
            last = seen->first;
            coloured = seen->second;
            settled.paintedAt = at;
        } else if (at - settled.paintedAt >= quiet) {
            break;
        }
        child.checkRunning();
        if (at > deadline)
            fail(std::string("the picture never settled for ") + what);
        std::this_thread::sleep_for(pace);
    }
    if (!coloured)
        fail(std::string("nothing painted for ") + what);
    return settled;
}

struct Run {
    double note = 0;
    double window = 0;
};

Run measure(Screen& screen, const std::string& program, const std::vector<std::string>& env,
            const std::string& directory)
{
    Run run;
    const Clock::time_point started = Clock::now();
    Child child({program}, env, directory);
    const Settled note = watchPaint(screen, child, 0, "the note");
    run.note = milliseconds(note.paintedAt - started);
    const Clock::time_point dismissed = Clock::now();
    screen.pressReturn(note.window);
    const Settled window = watchPaint(screen, child, note.window, "the main window");
    run.window = milliseconds(window.paintedAt - dismissed);
    return run;
}

// Xvfb on a free display; the display's name once it is up.
std::string startXvfb(std::optional<Child>& server, const std::vector<std::string>& env)
{
    int fds[2];
    if (pipe(fds) != 0)
        fail("pipe failed");
    server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                            "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                   env, std::string(), fds[1], true);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        fail("Xvfb did not start");
    return ":" + number;
}

// A namespace of a few folders and files for the bench to show; returns its start folder.
QString writeNamespace(const QTemporaryDir& root)
{
    const QString base = root.path();
    for (const char* folder :
         {"c/start", "c/Users/me/Desktop/Projects", "c/Users/me/Desktop/Music", "d", "samples"})
        QDir().mkpath(base + "/" + folder);
    for (int i = 0; i < 20; ++i) {
        QFile file(base + QStringLiteral("/c/start/file%1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write("x\n") != 2)
            fail("cannot write the namespace fixture");
    }
    QFile description(base + "/namespace.json");
    const QString json = QStringLiteral(
                             R"({"desktop": "%1/c/Users/me/Desktop", "home": "%1/c/Users/me",
            "drives": [{"letter": "C", "kind": "fixed", "path": "%1/c", "label": "System"},
                       {"letter": "D", "kind": "cdwriter", "path": "%1/d", "label": "Disc"}],
            "shares": [],
            "folders": [{"clsid": "{4F0B6C9A-0000-4000-8000-000000000001}", "name": "Samples",
                         "parent": "desktop", "path": "%1/samples"}]})")
                             .arg(base);
    if (!description.open(QIODevice::WriteOnly) || description.write(json.toUtf8()) < 0)
        fail("cannot write the namespace description");
    return base + "/c/start";
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    try {
        QTemporaryDir root, home, runtime;
        if (!root.isValid() || !home.isValid() || !runtime.isValid())
            fail("cannot make temporary folders");
        const std::string start = writeNamespace(root).toStdString();
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                        "HOME=" + home.path().toStdString(),
                                        "XDG_RUNTIME_DIR=" + runtime.path().toStdString()};
        std::optional<Child> server;
        const std::string display = startXvfb(server, env);
        env.push_back("DISPLAY=" + display);
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("SHELLBENCH_NAMESPACE=" + root.path().toStdString() + "/namespace.json");
        Screen screen(display);

        std::vector<double> note[2], window[2];
        const std::string programs[2] = {bin + "/shellbench", bin + "/baseline_startup"};
        for (int i = 0; i < runs; ++i) {
            for (int which : {i % 2, 1 - i % 2}) {
                const Run run = measure(screen, programs[which], env, start);
                note[which].push_back(run.note);
                window[which].push_back(run.window);
            }
        }
        const double noteProgram = median(note[0]), noteBaseline = median(note[1]);
        const double windowProgram = median(window[0]), windowBaseline = median(window[1]);
        std::printf("startup-note ratio %.2f\n", noteProgram / noteBaseline);
        std::printf("startup-window ratio %.2f\n", windowProgram / windowBaseline);
        const auto range = [](std::vector<double> values) {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            return std::pair{*low, *high};
        };
        const char* names[2] = {"startup-note", "startup-window"};
        const std::vector<double>* figures[2] = {note, window};
        for (int figure = 0; figure < 2; ++figure) {
            const auto [programLow, programHigh] = range(figures[figure][0]);
            const auto [baseLow, baseHigh] = range(figures[figure][1]);
            std::printf("%s median over %d runs: shellbench %.1f ms (%.1f to %.1f), "
                        "baseline %.1f ms (%.1f to %.1f)\n",
                        names[figure], runs, median(figures[figure][0]), programLow, programHigh,
                        median(figures[figure][1]), baseLow, baseHigh);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_startup: %s\n", error.what());
        return 1;
    }
    return 0;
}
