// The offset histogram of the results.
#include "Classes/Game/results/OffsetHistogram.h"

#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/play/model/PlayTiming.h"
#include "Classes/Game/record/PlayHistory.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/ui/labels/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

// Turns the press offsets of one play into a small bar chart with the mean and the spread written
// beside it. addTo is the way in: it takes the offsets from the play's detail, gives up when there
// are none, and otherwise has build draw the picture before the node joins its parent. The static
// helpers work on plain vectors and touch no node, so the numbers can be had without a picture.
constexpr const char* kFont = "DejaVuSans-Bold.ttf";
// The bars between the two texts; the centre line is the moment.
constexpr float kBarsLeft = 240.0f;
constexpr float kBarsWidth = 500.0f;
constexpr float kBarsHeight = 70.0f;

// Judges by distance alone, so early and late bars of the same distance share a colour. build
// passes the centre of a bin, which gives a whole bar one colour even where a window ends inside
// it.
Color4B colourOf(double offsetMs) {
    const double a = std::abs(offsetMs);
    if (a <= play::kPerfectWindowMs) {
        return Color4B(255, 210, 90, 230); // perfect
    }
    if (a <= play::kNiceWindowMs) {
        return Color4B(48, 224, 255, 230); // nice
    }
    return Color4B(255, 60, 172, 230); // great (early only) and beyond
}

} // namespace

std::vector<double> OffsetHistogram::offsetsOf(const PlaySummary& play) {
    std::vector<double> out;
    if (!play.detail) {
        return out;
    }
    for (const auto& key : play.detail->keys) {
        // Keys in any other state have no press to measure and are left out.
        if (key.status == play::PlaySession::KeyState::Status::Judged) {
            out.push_back(key.offsetMs);
        }
    }
    return out;
}

OffsetStats OffsetHistogram::statsOf(const std::vector<double>& offsetsMs) {
    OffsetStats s;
    s.count = static_cast<int>(offsetsMs.size());
    // Leaves mean and spread at 0 and avoids dividing by a count of zero.
    if (offsetsMs.empty()) {
        return s;
    }
    for (double o : offsetsMs) {
        s.mean += o;
    }
    s.mean /= double(offsetsMs.size());
    double squares = 0;
    for (double o : offsetsMs) {
        squares += (o - s.mean) * (o - s.mean);
    }
    // Divides by n, not n - 1. Offsets -10 and 20 have mean 5, squares 225 + 225, and so a spread
    // of 15.
    s.spread = std::sqrt(squares / double(offsetsMs.size()));
    return s;
}

std::vector<int> OffsetHistogram::binsOf(const std::vector<double>& offsetsMs) {
    const int count = static_cast<int>(2 * kRangeMs / kBinMs);
    std::vector<int> bins(std::size_t(count), 0);
    for (double o : offsetsMs) {
        // With 40 bins of 5 ms, -3 falls into bin 19 and 0 into bin 20. Exactly +100 works out as
        // 40 and is clamped to 39, the last bin.
        const int bin = static_cast<int>(std::floor((o + kRangeMs) / kBinMs));
        ++bins[std::size_t(std::clamp(bin, 0, count - 1))];
    }
    return bins;
}

OffsetHistogram* OffsetHistogram::addTo(Node* parent, const PlaySummary& play, Vec2 origin) {
    const std::vector<double> offsets = offsetsOf(play);
    if (parent == nullptr || offsets.empty()) {
        return nullptr;
    }
    auto* histogram = new OffsetHistogram();
    if (!histogram->init()) {
        // Not yet autoreleased here, so a failed node has to be deleted by hand.
        delete histogram;
        return nullptr;
    }
    histogram->autorelease();
    histogram->setName(kName);
    histogram->setContentSize(Size(kWidth, kHeight));
    histogram->setPosition(origin);
    histogram->build(offsets);
    parent->addChild(histogram, 5);
    return histogram;
}

void OffsetHistogram::build(const std::vector<double>& offsetsMs) {
    m_stats = statsOf(offsetsMs);
    const std::vector<int> bins = binsOf(offsetsMs);
    // The tallest bar sets the scale. The floor of 1 keeps the division below valid whatever the
    // bins hold.
    const int most = std::max(1, *std::max_element(bins.begin(), bins.end()));
    // 500 points over 40 bins is 12.5 each; a bar is drawn 10.5 wide and shifted by 1, leaving a 2
    // point gap between neighbours.
    const float binWidth = kBarsWidth / float(bins.size());
    const float base = 14.0f;
    addChild(LayerColor::create(Color4B(255, 255, 255, 50), kBarsWidth, 2));
    // Moves the line just added, so no other child may be added between these two statements.
    getChildren().back()->setPosition(kBarsLeft, base - 2);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        if (bins[i] == 0) {
            continue;
        }
        const double centre = -kRangeMs + (double(i) + 0.5) * kBinMs;
        // At least 2 points high, so a rare bin stays visible: one press beside a bin of 100 would
        // be only 0.7.
        const float height = std::max(2.0f, kBarsHeight * float(bins[i]) / float(most));
        LayerColor* bar = LayerColor::create(colourOf(centre), binWidth - 2, height);
        bar->setName("bar");
        bar->setPosition(kBarsLeft + float(i) * binWidth + 1, base);
        addChild(bar);
    }
    LayerColor* moment = LayerColor::create(Color4B(255, 255, 255, 200), 2, kBarsHeight + 8);
    // A 2 point line centred on x 490, the border between bins 19 and 20, where the offset is 0.
    moment->setPosition(kBarsLeft + kBarsWidth / 2 - 1, base - 4);
    addChild(moment);
    auto text = [this](const std::string& s, float x, float y, float size, Color3B colour) {
        if (Label* label = Label::create(s, kFont, size)) {
            label->setPosition(x, y);
            label->setColor(colour);
            addChild(label);
        }
    };
    char line[48];
    text("EARLY", kBarsLeft + 30, 2, 13, Color3B(120, 200, 255));
    text("LATE", kBarsLeft + kBarsWidth - 30, 2, 13, Color3B(255, 170, 120));
    std::snprintf(line, sizeof line, "%+.1f ms", m_stats.mean);
    text("MEAN", 120, 62, 16, Color3B(170, 150, 230));
    text(line, 120, 34, 24, Color3B(240, 236, 255));
    // The buffer can be reused because text took the mean as its own std::string.
    std::snprintf(line, sizeof line, "%.1f ms", m_stats.spread);
    text("SPREAD", kBarsLeft + kBarsWidth + 120, 62, 16, Color3B(170, 150, 230));
    text(line, kBarsLeft + kBarsWidth + 120, 34, 24, Color3B(240, 236, 255));
}
