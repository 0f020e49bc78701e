// The autoplay bot.
#include "Classes/Game/play/AutoPlayer.h"

#include "Classes/Game/play/Game4KeyLayer.h"

#include <algorithm>

using engine::Vec2;

// Turns the keys of the running field into timed presses and releases. step notices a change of
// field, starts afresh and installs feed as its input feed; the field then calls feed with a song
// time, and feed queues inputs for new keys and delivers those due. In MissAll no feed is
// installed.
AutoPlayer::AutoPlayer(Mode mode) : m_mode(mode) {}

// The feed captures this object, so it must be taken off the field. m_field may point to a field
// that is gone, hence the comparison before it is used.
AutoPlayer::~AutoPlayer() {
    if (m_field != nullptr && Game4KeyLayer::running() == m_field) {
        m_field->setInputFeed(nullptr);
    }
}

Vec2 AutoPlayer::lanePoint(int lane) {
    static constexpr float kX[] = {0, 175, 495, 770, 1090};
    return Vec2(kX[std::clamp(lane, 1, 4)], 100);
}

void AutoPlayer::step() {
    if (m_mode == Mode::MissAll) {
        return;
    }
    Game4KeyLayer* field = Game4KeyLayer::running();
    if (field == m_field) {
        return;
    }
    m_field = field;
    m_keysSeen = 0;
    m_pending.clear();
    if (field != nullptr) {
        field->setInputFeed([this](Game4KeyLayer& f, double upto) { feed(f, upto); });
    }
}

void AutoPlayer::feed(Game4KeyLayer& field, double uptoMs) {
    using Status = play::PlaySession::KeyState::Status;
    using Kind = play::LaneInput::Kind;
    const auto& keys = field.session.keys();
    bool added = false;
    for (; m_keysSeen < keys.size(); ++m_keysSeen) {
        const play::PlaySession::KeyState& key = keys[m_keysSeen];
        if (key.status != Status::Waiting && key.status != Status::Falling) {
            continue;
        }
        const int lane = key.key.lane;
        m_pending.push_back({key.moment, lane, Kind::Press});
        // A tap at 2000 ms is lifted at 2050. For a hold, max keeps the release at least one unit
        // after its press.
        const play::Micros lift = key.key.isHold() ? std::max(key.offScreen, key.moment + 1)
                                                   : key.moment + play::toMicros(kTapMs);
        m_pending.push_back({lift, lane, Kind::Release});
        added = true;
    }
    if (added) {
        // A stable sort keeps inputs of equal time in the order they were queued.
        std::stable_sort(
            m_pending.begin(), m_pending.end(),
            [](const play::LaneInput& a, const play::LaneInput& b) { return a.at < b.at; });
    }
    const play::Micros upto = play::toMicros(uptoMs);
    std::size_t done = 0;
    while (done < m_pending.size() && m_pending[done].at <= upto && !field.hasEnded()) {
        const play::LaneInput in = m_pending[done++];
        if (in.kind == Kind::Press) {
            ++m_taps;
            const auto& state = field.session.falling(in.lane);
            if (!state.empty() && keys[static_cast<std::size_t>(state.front())].key.isHold()) {
                ++m_holds;
            }
        }
        field.laneInput(in);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
}
