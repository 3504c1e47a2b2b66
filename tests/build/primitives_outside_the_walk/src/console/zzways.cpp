// Ways around the walk that name no file to the C library's open: a function looked up by its
// name, a shell's expansion, a tree's walk, a program started by a folder's descriptor, and GIO's
// and GTK's calls that reach a file, a folder, a program or a URI (declared here as their headers
// declare them; a GFile's own operations too, and the name of one that reaches none), a print
// setting that names the output file, and the file chooser's folders; and kin of the C library's
// files (shared memory by name, a file that a started program opens) and GLib's, GTK's, cairo's
// and the fonts' calls that read or write a file, start a program or show a URI: among them a
// picture shown from an icon made from a file's name, and a style sheet that imports a file.
#include <dlfcn.h>
#include <fcntl.h>
#include <fts.h>
#include <spawn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wordexp.h>

extern "C" {
void* g_file_new_build_filename(const char* first, ...);
void* g_file_new_for_commandline_arg_and_cwd(const char* arg, const char* cwd);
void* g_vfs_get_default();
void* g_vfs_get_file_for_path(void* vfs, const char* path);
void* g_subprocess_new(int flags, void** error, const char* argv0, ...);
int gtk_show_uri_on_window(void* parent, const char* uri, unsigned timestamp, void** error);
void* gtk_builder_new_from_file(const char* filename);
void gtk_accel_map_save(const char* file_name);
void* gdk_pixbuf_get_file_info(const char* filename, int* width, int* height);
int gtk_print_settings_load_file(void* settings, const char* file_name, void** error);
void gtk_print_settings_set(void* settings, const char* key, const char* value);
int gtk_file_chooser_set_current_folder(void* chooser, const char* filename);
int gtk_file_chooser_set_current_folder_uri(void* chooser, const char* uri);
int gtk_file_chooser_set_current_folder_file(void* chooser, void* file, void** error);
int gtk_file_chooser_add_shortcut_folder(void* chooser, const char* folder, void** error);
int gtk_file_chooser_add_shortcut_folder_uri(void* chooser, const char* uri, void** error);
int g_file_replace_contents(void* file, const char* contents, unsigned long length, const char* etag,
                            int make_backup, int flags, char** new_etag, void* cancellable, void** error);
int g_file_make_directory(void* file, void* cancellable, void** error);
char* g_file_get_path(void* file);
int g_bookmark_file_to_file(void* bookmark, const char* filename, void** error);
int g_app_info_launch_uris(void* appinfo, void* uris, void* context, void** error);
void g_subprocess_launcher_set_cwd(void* launcher, const char* cwd);
unsigned gtk_ui_manager_add_ui_from_file(void* manager, const char* filename, void** error);
void* gtk_link_button_new(const char* uri);
void* cairo_script_create(const char* filename);
int FcConfigParseAndLoad(void* config, const unsigned char* file, int complain);
void* g_icon_new_for_string(const char* str, void** error);
void* gtk_image_new_from_gicon(void* icon, int size);
int gtk_css_provider_load_from_data(void* provider, const char* data, long length, void** error);
}

void* Opener() { return dlsym(RTLD_DEFAULT, "open"); }
int Expand(const char* words, wordexp_t* out) { return wordexp(words, out, 0); }
void* Tree(char* const* roots) { return fts_open(roots, FTS_PHYSICAL, nullptr); }
int Start(int folder, const char* name, char* const* argv) { return execveat(folder, name, argv, nullptr, 0); }
void* Built(const char* dir, const char* name) { return g_file_new_build_filename(dir, name, nullptr); }
void* Argument(const char* arg, const char* cwd) { return g_file_new_for_commandline_arg_and_cwd(arg, cwd); }
void* Virtual(const char* path) { return g_vfs_get_file_for_path(g_vfs_get_default(), path); }
void* Program(const char* name) { return g_subprocess_new(0, nullptr, name, nullptr); }
int Shown(const char* uri) { return gtk_show_uri_on_window(nullptr, uri, 0, nullptr); }
void* Built(const char* file) { return gtk_builder_new_from_file(file); }
void Keys(const char* file) { gtk_accel_map_save(file); }
void* Picture(const char* file) { return gdk_pixbuf_get_file_info(file, nullptr, nullptr); }
int Settings(void* settings, const char* file) { return gtk_print_settings_load_file(settings, file, nullptr); }
void PrintTo(void* settings, const char* uri) { gtk_print_settings_set(settings, "output-uri", uri); }
int Folder(void* chooser, const char* path) { return gtk_file_chooser_set_current_folder(chooser, path); }
int FolderUri(void* chooser, const char* uri) { return gtk_file_chooser_set_current_folder_uri(chooser, uri); }
int FolderFile(void* chooser, void* file) { return gtk_file_chooser_set_current_folder_file(chooser, file, nullptr); }
int Shortcut(void* chooser, const char* path) { return gtk_file_chooser_add_shortcut_folder(chooser, path, nullptr); }
int ShortcutUri(void* chooser, const char* uri) { return gtk_file_chooser_add_shortcut_folder_uri(chooser, uri, nullptr); }
int Replaced(void* file, const char* text) { return g_file_replace_contents(file, text, 1, nullptr, 0, 0, nullptr, nullptr, nullptr); }
int Made(void* folder) { return g_file_make_directory(folder, nullptr, nullptr); }
char* PathOf(void* file) { return g_file_get_path(file); }
int Bookmarks(void* bookmarks, const char* file) { return g_bookmark_file_to_file(bookmarks, file, nullptr); }
int Launch(void* app, void* uris) { return g_app_info_launch_uris(app, uris, nullptr, nullptr); }
void InFolder(void* launcher, const char* folder) { g_subprocess_launcher_set_cwd(launcher, folder); }
unsigned Menus(void* manager, const char* file) { return gtk_ui_manager_add_ui_from_file(manager, file, nullptr); }
void* Link(const char* uri) { return gtk_link_button_new(uri); }
void* Script(const char* file) { return cairo_script_create(file); }
int Fonts(void* config, const unsigned char* file) { return FcConfigParseAndLoad(config, file, 1); }
int Shared(const char* name) { return shm_open(name, O_RDWR, 0600); }
int Redirect(posix_spawn_file_actions_t* actions, const char* file) { return posix_spawn_file_actions_addopen(actions, 1, file, O_WRONLY, 0600); }
void* Icon(const char* file) { return g_icon_new_for_string(file, nullptr); }
void* IconShown(void* icon) { return gtk_image_new_from_gicon(icon, 6); }
int Styled(void* provider) { return gtk_css_provider_load_from_data(provider, "@import url(\"theme.css\");", -1, nullptr); }
