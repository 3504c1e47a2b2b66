// mkpcx <directory>: writes the program's images as PCX files (colour and black-and-white) into
// the directory, making it when needed. The build runs it for the configuration directory's pcx
// folder beside the program.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "pcxenc.h"
#include "resources/icons.h"
#include "resources/images.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkpcx <directory>\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (ec) {
        fprintf(stderr, "mkpcx: cannot make %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    if (!ResAddIconImages()) {
        fprintf(stderr, "mkpcx: an icon is malformed\n");
        return 1;
    }
    for (const ResImage* img : ResAllImages()) {
        if (!WritePCXFiles(*img, argv[1])) {
            fprintf(stderr, "mkpcx: cannot write the files of image %d\n", static_cast<int>(img->id));
            return 1;
        }
    }
    return 0;
}
