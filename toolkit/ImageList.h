// Named image lists: images registered by list name and image name, kept in registration order.
//
// Programs embed their PNG artwork with the CMake function vellumora_image_list (see
// toolkit/ImageList.cmake), which registers every file at static initialisation; the PNG data
// is decoded on first use and kept. The toolkit's own list is "CtrlImg": "help", "copy", the
// browser's tool buttons "go_back", "go_forward", "font_size", "print" (16 x 16), and the
// cursors "arrow", "HandCursor", "ibeam0", "SizeHorz".
//
// All functions may be called during static initialisation; afterwards they belong to the GUI
// thread.
#pragma once

#include "draw/Draw.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Appends (or replaces, keeping its place) the image `name` of `list`. `png` must stay valid for
// the life of the process (static data); it is decoded on first use.
void RegisterImageData(std::string_view list, std::string_view name, const unsigned char* png,
                       size_t size);
void RegisterImage(std::string_view list, std::string_view name, const Image& image);

// The image, or an empty image when the list or name is unknown or its data does not decode.
Image GetImage(std::string_view list, std::string_view name);
Image GetImage(std::string_view list, int index);
// The first image called `name` in any list, lists taken in the order they were created (the
// "@2x" lists left out).
Image FindImage(std::string_view name);
// The twice-as-large artwork of an image got from a list: the image of the same name in the
// list named like its own with "@2x" appended ("CtrlImg@2x" holds "go_back" at 32 x 32 for
// "CtrlImg"'s 16 x 16 one). Empty when there is none, or for an image that is no list's.
Image GetImage2x(const Image& image);
int GetImageCount(std::string_view list);
std::vector<std::string> GetImageNames(std::string_view list);
std::vector<std::string> GetImageListNames();

// What the generated registration code holds: one list's PNG files, in order.
struct EmbeddedImage {
    const char* name;
    const unsigned char* png;
    size_t size;
};
struct ImageListRegistrar {
    ImageListRegistrar(const char* list, const EmbeddedImage* images, size_t count) {
        for (size_t i = 0; i < count; ++i)
            RegisterImageData(list, images[i].name, images[i].png, images[i].size);
    }
};
