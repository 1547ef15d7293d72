// vellumoraImg: the program's own image list, embedded from app/images/ and registered by name
// ("vellumoraImg") at static initialisation, in this order:
//
//   0 "Exit"  16 x 16  menu item and tool button that end the program
//   1 "Help"  16 x 16  menu item and tool button that show the help topic
//   2 "About" 16 x 16  menu item and tool button that show the about topic
//   3 "Big"   32 x 32  the main window's large icon
//   4 "Small" 16 x 16  the main window's small icon
//
// The PNG data is decoded on first use; a name the list lacks gives an empty image.
#pragma once

#include "draw/Draw.h"

namespace vellumoraImg {

inline constexpr const char* kListName = "vellumoraImg";
enum Index { I_Exit, I_Help, I_About, I_Big, I_Small, kCount };

Image Get(Index i);
inline Image Exit() {
    return Get(I_Exit);
}
inline Image Help() {
    return Get(I_Help);
}
inline Image About() {
    return Get(I_About);
}
inline Image Big() {
    return Get(I_Big);
}
inline Image Small() {
    return Get(I_Small);
}

} // namespace vellumoraImg
