/*
 * Draws a finished chart layout through Cairo and delivers it as an SVG file, a PNG file or PNG
 * bytes in memory. One drawing routine serves the three outputs, so they differ only in the
 * surface and in where its bytes go. The width function for the layout code uses the same font
 * setup as the drawing, so places computed from its widths fit the drawn text. Cairo keeps a
 * failure in the context or surface, which is why drawing calls go unchecked and the status is
 * read once afterwards. The fonts are released last, when no context or width function is left.
 */
#include "starmap/host_chart_cairo.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "starmap/host_files.h"
#include "starmap/text_escape.h"

namespace starmap {

namespace {

constexpr const char* FONT = "DejaVu Sans Mono";

void SetFont(cairo_t* cr) {
    cairo_select_font_face(cr, FONT, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, LABEL_FONT_PX);
}

void Colour(cairo_t* cr, ChartRgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }
void Grey(cairo_t* cr, double g) { cairo_set_source_rgb(cr, g, g, g); }

// Takes the advance, the distance the pen moves, so blanks count as well as ink. The font must
// already be set on cr.
double TextWidthIn(cairo_t* cr, const std::string& utf8) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8.c_str(), &e);
    return e.x_advance;
}

// Rounds to a whole number: 1499.7 reads "1500". Text beyond 31 characters is cut, not written
// past the buffer.
std::string TickText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// One pixel per cell: empty cells clear, the others from a light to the dots'
// colour as the logarithm of their count grows.
std::unique_ptr<cairo_surface_t, SurfaceFree> DensityImage(const ChartDensity& d) {
    std::unique_ptr<cairo_surface_t, SurfaceFree> image(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, d.cols), std::max(1, d.rows)));
    // A surface in error has no pixels to fill. Set as a source, it puts the drawing context in
    // error too, so the caller still learns of it.
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return image;
    cairo_surface_flush(image.get());
    unsigned char* pixels = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    // Counting at least 1 as the maximum keeps this above zero, as it is a divisor below.
    const double top = std::log1p(double(std::max<uint32_t>(d.max, 1)));
    for (int32_t r = 0; r < d.rows; ++r) {
        // Rows lie a stride apart in bytes, a distance that Cairo chooses, so the offset is taken
        // before the cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(r) * size_t(stride));
        for (int32_t c = 0; c < d.cols; ++c) {
            const uint32_t n = d.counts[size_t(r) * size_t(d.cols) + size_t(c)];
            if (n == 0) {
                row[c] = 0;
                continue;
            }
            // With a maximum of 100, a count of 1 gives t = 0.25 + 0.75 * 0.693 / 4.615 = 0.363
            // and the colour 235,163,163, while 100 gives t = 1 and the full 200,0,0. The quarter
            // at the start keeps a single star visible on white. d.max must be no less than any
            // count, or t passes 1.
            const double t = 0.25 + 0.75 * std::log1p(double(n)) / top;
            const auto mix = [t](uint8_t dot) { return uint32_t(std::lround(255.0 + (dot - 255.0) * t)); };
            row[c] = 0xFF000000u | mix(CHART_DOT_RGB.r) << 16 | mix(CHART_DOT_RGB.g) << 8 | mix(CHART_DOT_RGB.b);
        }
    }
    // Tells Cairo that the pixels were changed behind its back; the flush above is the other half
    // of that pair.
    cairo_surface_mark_dirty(image.get());
    return image;
}

// The order is the stacking: what comes later covers what came before. Errors stay in cr for the
// caller to read.
void Draw(cairo_t* cr, const ChartLayout& l) {
    SetFont(cr);
    Grey(cr, 1.0);
    cairo_paint(cr);
    const Rect& p = l.plot;

    // Grid and tick labels.
    cairo_set_line_width(cr, 1.0);
    for (const ChartTick& t : l.u_ticks) {
        Grey(cr, 0.9);
        cairo_move_to(cr, t.pixel, p.y0);
        cairo_line_to(cr, t.pixel, p.y1);
        cairo_stroke(cr);
        const std::string text = TickText(t.value);
        Grey(cr, 0.3);
        cairo_move_to(cr, t.pixel - TextWidthIn(cr, text) / 2.0, p.y1 + 14);
        cairo_show_text(cr, text.c_str());
    }
    for (const ChartTick& t : l.v_ticks) {
        Grey(cr, 0.9);
        cairo_move_to(cr, p.x0, t.pixel);
        cairo_line_to(cr, p.x1, t.pixel);
        cairo_stroke(cr);
        const std::string text = TickText(t.value);
        Grey(cr, 0.3);
        // Ends the text 4 pixels left of the plot; the baseline sits 4 below the line so that the
        // digits stand about level with it.
        cairo_move_to(cr, p.x0 - 4 - TextWidthIn(cr, text), t.pixel + 4);
        cairo_show_text(cr, text.c_str());
    }
    Grey(cr, 0.55);
    cairo_rectangle(cr, p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0);
    cairo_stroke(cr);

    // Captions: the first axis below, the second along the left edge, the title above.
    Grey(cr, 0.1);
    cairo_move_to(cr, (p.x0 + p.x1) / 2.0 - TextWidthIn(cr, l.u_axis) / 2.0, p.y1 + 32);
    cairo_show_text(cr, l.u_axis.c_str());
    cairo_save(cr);
    // The turned text runs upwards, so it starts half its width below the middle: a plot from 20
    // to 420 and a width of 100 give a start at 270 and an end at 170. The point is set before the
    // rotation, which would otherwise turn its coordinates too.
    cairo_move_to(cr, 14, (p.y0 + p.y1) / 2.0 + TextWidthIn(cr, l.v_axis) / 2.0);
    cairo_rotate(cr, -1.5707963267948966);
    cairo_show_text(cr, l.v_axis.c_str());
    cairo_restore(cr);
    cairo_move_to(cr, p.x0, p.y0 - 10);
    cairo_show_text(cr, l.title.c_str());

    // From here to the last restore everything is clipped to the plot, so a box, dot or name that
    // reaches over the edge is cut there.
    cairo_save(cr);
    cairo_rectangle(cr, p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0);
    cairo_clip(cr);
    if (l.box) {
        Colour(cr, CHART_BOX_RGB);
        cairo_set_line_width(cr, 1.5);
        cairo_rectangle(cr, l.box->x0, l.box->y0, l.box->x1 - l.box->x0, l.box->y1 - l.box->y0);
        cairo_stroke(cr);
    }
    if (l.density) {
        const std::unique_ptr<cairo_surface_t, SurfaceFree> image = DensityImage(*l.density);
        cairo_save(cr);
        cairo_translate(cr, p.x0, p.y0);
        // One image pixel becomes a square of cell by cell: with a cell of 3, column 2 covers 6 to
        // 9 from the plot's left edge.
        cairo_scale(cr, l.density->cell, l.density->cell);
        cairo_set_source_surface(cr, image.get(), 0, 0);
        // The filter belongs to the source pattern, so it is set after the source. Without it the
        // enlarged cells would blur into each other.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    Colour(cr, CHART_DOT_RGB);
    for (const ChartDot& d : l.dots) {
        // Keeps the arc from being joined by a line to an earlier current point.
        cairo_new_sub_path(cr);
        cairo_arc(cr, d.px, d.py, DOT_RADIUS, 0, 6.283185307179586);
        cairo_fill(cr);
    }
    Grey(cr, 0.12);
    for (const ChartLabel& label : l.labels) {
        cairo_move_to(cr, label.x, label.baseline);
        cairo_show_text(cr, Utf8Text(l.dots[label.dot].name).c_str());
    }
    cairo_restore(cr);
}

// On a write error Cairo gets only a status; the reason stays in the OutputFile, where
// WriteCairoChart looks for it.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<OutputFile*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// Cairo goes first, since its cached fonts hold fontconfig objects that must be let go before
// fontconfig shuts down.
void ReleaseChartFonts() {
    cairo_debug_reset_static_data();
    FcFini();
}

// Nothing is drawn on the one-pixel surface; a context needs some target before it can measure.
// The returned function shares ownership of both, so its copies use one context and must be gone
// before ReleaseChartFonts.
TextWidth CairoTextWidth() {
    std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), SurfaceFree{});
    std::shared_ptr<cairo_t> cr(cairo_create(surface.get()), ContextFree{});
    SetFont(cr.get());
    return [surface, cr](const std::string& text) { return TextWidthIn(cr.get(), Utf8Text(text)); };
}

static cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool CairoChartPng(const ChartLayout& layout, std::string& png, std::string& error) {
    png.clear();
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width, layout.height));
    cairo_status_t status;
    {
        // The context's status has to be read before the context goes at the end of this block.
        std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
        Draw(cr.get(), layout);
        status = cairo_status(cr.get());
    }
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface.get(), AppendTo, &png);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = std::string("cannot draw the chart: ") + cairo_status_to_string(status);
    return false;
}

bool WriteCairoChart(const ChartLayout& layout, ChartFormat format, const std::string& path, std::string& error) {
    OutputFile file;
    if (!file.Open(path)) {
        error = file.error();
        return false;
    }
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (format == ChartFormat::Svg) {
        std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
            cairo_svg_surface_create_for_stream(WriteToFile, &file, layout.width, layout.height));
        {
            std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
            Draw(cr.get(), layout);
            status = cairo_status(cr.get());
        }
        // Finishing sends the rest of the SVG through WriteToFile, so it must come while the file
        // is open and before the surface's status is read.
        cairo_surface_finish(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
    } else {
        std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width, layout.height));
        {
            std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
            Draw(cr.get(), layout);
            status = cairo_status(cr.get());
        }
        if (status == CAIRO_STATUS_SUCCESS)
            status = cairo_surface_write_to_png_stream(surface.get(), WriteToFile, &file);
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        // The file's own message names the cause; Cairo's would only say that writing failed.
        // Returning without Commit leaves the old picture in place.
        error = !file.error().empty() ? file.error()
                                      : std::string("cannot draw the chart: ") + cairo_status_to_string(status);
        return false;
    }
    if (!file.Commit()) {
        error = file.error();
        return false;
    }
    return true;
}

}  // namespace starmap
