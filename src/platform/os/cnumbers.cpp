#include "platform/os/cnumbers.h"

namespace {

// The C locale as an object of its own, made once and kept for the life of the program.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

CNumbers::CNumbers()
{
    if (locale_t c = CLocale())
        was_ = uselocale(c);
}

CNumbers::~CNumbers()
{
    if (was_ != nullptr)
        uselocale(was_);
}
