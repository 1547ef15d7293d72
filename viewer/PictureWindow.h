// PictureWindow: a picture of the document at its own size, in a window of its own that
// scrolls when the picture is larger than the window. The view opens it for a picture it shows
// scaled down; Esc or the close box closes it.
#pragma once

#include "richtext/model/RichObject.h"
#include "toolkit/Toolkit.h"

#include <cstdint>
#include <string>

class QScrollArea;

class PictureWindow : public TopWindow {
public:
    // Larger pictures are shown scaled down to this many pixels (aspect kept), so that a
    // picture's stated size cannot make the window hold more memory than that.
    static constexpr int64_t kMaxPixels = 16 * 1024 * 1024;

    PictureWindow();
    ~PictureWindow() override;

    // Renders the object at its own pixel size (or its display size at 96 dpi when it has
    // none), titles the window `title`, makes `owner`'s window its owner and opens it.
    void ShowObject(const RichObject& object, const std::string& title, Ctrl* owner);
    // The picture shown and its size in pixels.
    const Image& GetImage() const;
    // The scroll area's widget (tests scroll it).
    QScrollArea& GetScrollArea();

private:
    // The picture, painted at (0, 0) at its size.
    class Canvas : public Ctrl {
    public:
        void Paint(Draw& w) override;
        Image image;
    };
    Canvas canvas; // shown in `area`, which it outlives
    ScrollArea area;
};
