#include "app/AppImages.h"

#include "toolkit/ImageList.h"

namespace vellumoraImg {

// The list is registered by the code vellumora_image_list generates (app/CMakeLists.txt); the
// program picks its images by index.
Image Get(Index i) {
    return GetImage(kListName, int(i));
}

} // namespace vellumoraImg
