// The CPU an idle program uses: the real program, started with the sample data source and left
// alone at its start-up (task window and project list up, its timers running), against a bare GTK
// window left alone the same way. Each runs as a process of its own on the display in DISPLAY; the
// CPU time (user + system) it takes over ten seconds, once settled, is printed per second of wall
// time, with their difference (goal: under 10 ms a second above the bare window, which is what the
// timers' own handlers take; nothing is repainted). Without a display it prints that it was
// skipped.
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSettleMs = 3000, kMeasureMs = 10000;

// User + system CPU time of a process so far, in ms; -1 when it cannot be read.
double CpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The fields after the command name (which may hold spaces) in parentheses.
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> f;
    std::string x;
    while (rest >> x)
        f.push_back(x);
    if (f.size() < 13)
        return -1;
    // utime and stime are the 14th and 15th fields of the line (12th and 13th after the name).
    double ticks = std::stod(f[11]) + std::stod(f[12]);
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Starts argv in dir with the environment env (null: this one's); 0 when it cannot start.
pid_t Start(const std::vector<std::string>& argv, const std::string& dir, gchar** env)
{
    std::vector<gchar*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<gchar*>(a.c_str()));
    args.push_back(nullptr);
    GPid pid = 0;
    GError* err = nullptr;
    if (!g_spawn_async(dir.empty() ? nullptr : dir.c_str(), args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD,
                       nullptr, nullptr, &pid, &err)) {
        std::fprintf(stderr, "%s: %s\n", argv[0].c_str(), err != nullptr ? err->message : "?");
        g_clear_error(&err);
        return 0;
    }
    return pid;
}

// CPU ms per second that the process takes once settled; it is ended afterwards.
double IdleCpuPerSecond(pid_t pid)
{
    g_usleep(kSettleMs * 1000);
    const double before = CpuMs(pid);
    const gint64 t0 = g_get_monotonic_time();
    g_usleep(kMeasureMs * 1000);
    const double after = CpuMs(pid);
    const double seconds = double(g_get_monotonic_time() - t0) / 1e6;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (before < 0 || after < 0)
        return -1;
    return (after - before) / seconds;
}

// The bare window: a top-level GTK window with a drawing area, and nothing else running.
int BareWindow(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv))
        return 1;
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w), 1024, 768);
    gtk_container_add(GTK_CONTAINER(w), gtk_drawing_area_new());
    gtk_widget_show_all(w);
    gtk_main();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return BareWindow(argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::printf("idle CPU: no display (set DISPLAY, or run under xvfb-run): skipped\n");
        return 0;
    }
    // The program as the build leaves it, with its images and sample data source, in a copy.
    std::string built = BRENIK_PROGRAM;
    std::string builtDir = built.substr(0, built.rfind('/'));
    gchar* tmp = g_dir_make_tmp("brenik-idle-XXXXXX", nullptr);
    if (tmp == nullptr)
        return 1;
    std::string dir = tmp;
    g_free(tmp);
    std::string copy = "cp -r '" + built + "' '" + builtDir + "/cfg' '" + builtDir + "/db' '" + dir + "/'";
    if (std::system(copy.c_str()) != 0) {
        std::fprintf(stderr, "%s failed\n", copy.c_str());
        return 1;
    }
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "USER", "anna", TRUE);
    env = g_environ_unsetenv(env, "BRENIK_CFG");

    pid_t bare = Start({"/proc/self/exe", "--bare"}, "", nullptr);
    const double bareMs = bare != 0 ? IdleCpuPerSecond(bare) : -1;
    pid_t prog = Start({dir + "/brenik"}, dir, env);
    g_strfreev(env);
    const double progMs = prog != 0 ? IdleCpuPerSecond(prog) : -1;
    std::system(("rm -rf '" + dir + "'").c_str());
    if (bareMs < 0 || progMs < 0) {
        std::fprintf(stderr, "a process could not be measured\n");
        return 1;
    }
    std::printf("idle CPU per second: program %.2f ms, bare GTK window %.2f ms, difference %.2f ms (goal: < 10)\n",
                progMs, bareMs, progMs - bareMs);
    return 0;
}
