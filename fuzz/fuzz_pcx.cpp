// Decodes arbitrary bytes as a PCX file into a picture recorded on a toolkit window, as the
// pixmaps do: a bad header or bad data is a read failure, never a crash or a picture larger than
// the reader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "framework/dvpcx.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"

namespace {

long Ignore(WINDOW, EVENT*)
{
    return 0;
}

WINDOW Window()
{
    static WINDOW win = [] {
        XVT_CONFIG cfg{};
        cfg.taskwin_title = "fuzz";
        WINDOW task = xvtp_app_start(0, nullptr, Ignore, &cfg);
        RCT r{0, 0, 64, 64};
        return xvt_win_create(W_DOC, &r, "pcx", 0, task, 0, EM_ALL, Ignore, nullptr);
    }();
    return win;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f == nullptr)
        return 0;
    WINDOW win = Window();
    DVPCXHeader h;
    if (ReadPCXHeader(f, &h) && PCXDataCanFill(f, h)) {
        if (h.hsize > kPCXMaxSide || h.vsize > kPCXMaxSide || h.hsize > h.lbpline * 8)
            __builtin_trap();
        RCT r{0, 0, static_cast<int16_t>(h.vsize), static_cast<int16_t>(h.hsize)};
        if (xvt_dwin_open_pict(win, &r)) {
            for (int32_t y = 0; y < h.vsize; ++y)
                if (!ReadPCXRow(f, win, h, y))
                    break;
            xvt_pict_destroy(xvt_dwin_close_pict(win));
        }
    }
    fclose(f);
    return 0;
}
