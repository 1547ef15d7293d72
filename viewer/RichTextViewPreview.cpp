// The rich text view's link preview (the popup a mouse resting on a topic link shows) and the
// window a click on a picture shown scaled down opens.
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "viewer/LinkPreview.h"
#include "viewer/PictureWindow.h"

#include <algorithm>

namespace {

// Timer id of the link preview, and how long the mouse rests on a link before it shows.
constexpr int kPreviewTimer = 2;
constexpr int kPreviewDelayMs = 500;
// The preview: its width (pixels, within the view's), its height at most this many lines of
// the view's line step or this many pixels, and its place below the mouse.
constexpr int kPreviewWidth = 420;
constexpr int kPreviewMinWidth = 200;
constexpr int kPreviewLines = 8;
constexpr int kPreviewMaxHeight = 400;
constexpr int kPreviewBelowMouse = 20;

} // namespace

// --- Link preview --------------------------------------------------------------------------------

void RichTextView::SchedulePreview(Point p) {
    HidePreview();
    if (!WhenPreview || mouse_link.rfind("topic://", 0) != 0) return;
    preview_link = mouse_link;
    const Rect screen = GetScreenView();
    preview_point = {screen.left + p.x, screen.top + p.y};
    KillSetTimeCallback(
        kPreviewDelayMs, [this] { ShowPreview(); }, this, kPreviewTimer);
}

void RichTextView::ShowPreview() {
    KillTimeCallback(this, kPreviewTimer);
    if (preview_link.empty() || preview_link != mouse_link || !WhenPreview) return;
    RichText content = WhenPreview(preview_link);
    if (content.GetPartCount() == 0) return;
    if (!preview) preview = std::make_unique<LinkPreview>();
    RichTextView& v = preview->GetView();
    v.SetZoom(zoom_m, zoom_d);
    v.SetTextDpi(text_dpi);
    if (!zoom_m && !zoom_d) v.SetPageWidth(page_width);
    if (system_background)
        v.system_background = true;
    else
        v.SetBackground(background);
    v.Refresh();
    const int view_width = GetSize().cx;
    const int width = std::clamp(view_width - 2 * kPreviewBelowMouse, kPreviewMinWidth,
                                 std::max(kPreviewWidth, kPreviewMinWidth));
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    const int lines = kPreviewLines * std::max(ZoomLength(line_step, m, d), 1);
    preview->ShowText(std::move(content), document_m, document_d,
                      {preview_point.x, preview_point.y + kPreviewBelowMouse}, width,
                      std::min(lines, kPreviewMaxHeight));
}

void RichTextView::HidePreview() {
    KillTimeCallback(this, kPreviewTimer);
    preview_link.clear();
    if (preview && preview->IsOpen()) preview->Close();
}

bool RichTextView::IsPreviewShown() const {
    return preview && preview->IsOpen();
}

// --- Pictures shown scaled down ------------------------------------------------------------------

PictureWindow* RichTextView::GetPictureWindow() const {
    return picture_window.get();
}

bool RichTextView::OpenScaledPicture(Point p, int pos) {
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    if (m <= 0 || d <= 0) return false;
    const int sy = ScrollPixels();
    // The object may stand before or after the position nearest to the point.
    for (int at : {pos, pos - 1}) {
        if (at < 0) continue;
        const RichPositionInfo info = GetPositionInfo(document, at, document.styles);
        if (info.character != -1) continue;
        const RichCaret c = GetCaret(document, at, PageContext());
        const int width = c.right - c.left;
        if (width >= info.object.size.cx) continue; // drawn at its size: nothing more to see
        const int baseline = c.top + c.line_ascent;
        const int top = baseline - (c.object_height - c.object_ydelta);
        const Rect box{ZoomLength(c.left, m, d) + margin_left,
                       ZoomLength(top, m, d) - sy + margin_top,
                       ZoomLength(c.right, m, d) + margin_left,
                       ZoomLength(top + c.object_height, m, d) - sy + margin_top};
        if (p.x < box.left || p.x >= box.right || p.y < box.top || p.y >= box.bottom) continue;
        if (!picture_window) picture_window = std::make_unique<PictureWindow>();
        PictureWindow* w = GetPictureWindow();
        w->ShowObject(info.object, t_("Picture"), this);
        return true;
    }
    return false;
}
