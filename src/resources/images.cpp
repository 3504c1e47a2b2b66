/*
 * Keeps image resources in one map by id, which is created on first use. Lookups return pointers
 * into that map.
 */
#include "resources/images.h"

#include <cstddef>
#include <map>

namespace {

std::map<int32_t, ResImage>& Table()
{
    static std::map<int32_t, ResImage> table;
    return table;
}

}  // namespace

const ResImage* ResFindImage(int32_t id)
{
    auto& t = Table();
    auto it = t.find(id);
    // The pointer stays valid while other ids are added. If the same id is added again, the image
    // it points to changes.
    return it == t.end() ? nullptr : &it->second;
}

bool ResAddImage(const ResImage& image)
{
    if (image.width < 0 || image.height < 0)
        return false;
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return false;
    for (uint8_t p : image.pixels)
        if (p > 15)
            return false;
    // An existing id is overwritten, so the last image added wins.
    Table()[image.id] = image;
    return true;
}

std::vector<const ResImage*> ResAllImages()
{
    std::vector<const ResImage*> all;
    for (auto& [id, img] : Table())
        all.push_back(&img);
    return all;
}
