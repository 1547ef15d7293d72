// A test face with known metrics, for layout and painting tests that need exact figures.
//
//     ScopedTestFace face;                       // every font: ascent 80%, descent 20%,
//                                                // every unit >= 32 half the height wide
//     ScopedTestFace face({.advance = [](Font, char16_t ch) { return ch == ' ' ? 20 : 100; }});
//
// Installing it replaces the metrics of every font until the ScopedTestFace goes out of scope
// (the FreeType source comes back then). Painting still draws real glyphs, placed at these
// advances.
#pragma once

#include "draw/Font.h"

#include <functional>

struct TestFaceSpec {
    // Vertical metrics as per-mille of the font's height (truncated).
    int ascent_per_mille = 800;
    int descent_per_mille = 200;
    int external_leading_per_mille = 0;
    // Advance of a unit; nullptr gives height / 2 for units from 32 up, 0 below.
    std::function<int(Font font, char16_t ch)> advance;
};

class TestFontMetricsSource : public FontMetricsSource {
public:
    explicit TestFontMetricsSource(TestFaceSpec face = {}) : spec_(std::move(face)) {}

    std::unique_ptr<FontMetrics> Create(Font font) override {
        return std::make_unique<Metrics>(font, spec_);
    }

private:
    class Metrics : public FontMetrics {
    public:
        Metrics(Font font, const TestFaceSpec& face) : font_(font), spec_(face) {
            ascent_ = font.height * face.ascent_per_mille / 1000;
            descent_ = font.height * face.descent_per_mille / 1000;
            external_leading_ = font.height * face.external_leading_per_mille / 1000;
        }

    protected:
        void MeasurePage(int page, int16_t* advances) const override {
            for (int i = 0; i < 256; ++i) {
                char16_t ch = char16_t(page * 256 + i);
                advances[i] = int16_t(spec_.advance ? spec_.advance(font_, ch)
                                      : ch < 32     ? 0
                                                    : font_.height / 2);
            }
        }

    private:
        Font font_;
        TestFaceSpec spec_;
    };

    TestFaceSpec spec_;
};

class ScopedTestFace {
public:
    explicit ScopedTestFace(TestFaceSpec face = {}) {
        SetFontMetricsSource(std::make_shared<TestFontMetricsSource>(std::move(face)));
    }
    ~ScopedTestFace() { SetFontMetricsSource(nullptr); }
    ScopedTestFace(const ScopedTestFace&) = delete;
    ScopedTestFace& operator=(const ScopedTestFace&) = delete;
};
