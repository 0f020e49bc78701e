// A scrolling list of item widgets: an item template, appended copies, the item at the centre
// of the view, and animated scrolling to an item.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/widgets/Layout.h"

#include <utility>
#include <vector>

namespace engine {

// The items are the list's children, in order, stacked from the top (vertical) or the left
// (horizontal) with `itemMargin` points between them; their cross-axis placement follows the
// gravity. So getChildByName finds items, and node lookups inside items work as usual.
// Clipping is on by default. The scroll offset is how far the content is scrolled from its
// start (0 = first item at the top or left), clamped to 0..max(0, content length - view
// length): the list never scrolls past its ends.
// A drag of more than dragThreshold points that starts on the list or on an item scrolls the
// list; the item's touch is cancelled.
// Long lists stay cheap: the items, their starts and the content length are kept from the last
// layout (every change to the list, every drawn frame and refreshView), so counting, indexing
// and scrolling do not walk the children, appending or removing the last item lays out that
// item alone, and with clipping on only the items whose box meets the view are visited when
// drawing; items that leave the view release their draw caches (Node::releaseDrawCaches). Item
// sizes are read at each layout: after resizing an item call refreshView to see the new lengths at
// once.
class ListView : public Layout {
public:
    enum class Direction { VERTICAL, HORIZONTAL };
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    static constexpr float DEFAULT_SCROLL_TIME = 1.0f; // seconds
    static constexpr float DRAG_THRESHOLD = 10.0f;     // points
    static constexpr float kWheelStep = 60.0f;         // points per notch of the mouse wheel

    ListView();
    static ListView* create();
    bool init() override;

    void setDirection(Direction direction);
    Direction getDirection() const { return m_direction; }
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return m_gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return m_margin; }
    // Seconds an animated scroll takes by default.
    void setScrollTime(float seconds) { m_scrollTime = seconds > 0 ? seconds : 0; }
    float getScrollTime() const { return m_scrollTime; }

    // The template that pushBackDefaultItem copies; retained, not shown by itself unless it is
    // also an item (as the first item of a scene file is).
    void setItemModel(Widget* model) { m_model = model; }
    Widget* getItemModel() const { return m_model.get(); }
    // Appends a clone of the template (nothing, logged, without one).
    void pushBackDefaultItem();
    void insertDefaultItem(size_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, size_t index);
    void removeItem(size_t index);
    void removeLastItem();
    void removeAllItems();

    // Null when out of range.
    Widget* getItem(size_t index) const;
    std::vector<Widget*> getItems() const;
    size_t getItemCount() const;
    // Index of the item, or -1.
    long getIndex(const Widget* item) const;

    // The item under the middle of the visible part, else the one whose middle is nearest to
    // it; null when empty.
    Widget* getCenterItemInCurrentView() const;

    // Scrolls so that the item's middle comes to the view's middle (as far as the ends allow),
    // animated over `seconds` with a sine ease-out (0 = at once).
    void scrollToItem(size_t index, float seconds) {
        scrollToItem(index, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), seconds);
    }
    void scrollToItem(size_t index) { scrollToItem(index, m_scrollTime); }
    // General form: the point `itemAnchor` (fractions of the item) comes to `positionInView`
    // (fractions of the view), along the scroll axis. A negative time = the default scroll time.
    void scrollToItem(size_t index, const Vec2& positionInView, const Vec2& itemAnchor,
                      float seconds = -1);
    void jumpToItem(size_t index) { scrollToItem(index, 0.0f); }
    // Scrolls the least that shows the whole item, animated over `seconds` (0 = at once), judged
    // from where the list is heading (getTargetScrollOffset), so quick successive calls for the
    // items one after another scroll with them; nothing when it is shown there already. An item
    // longer than the view comes to the view's start.
    void scrollItemIntoView(size_t index, float seconds);
    // The items wholly inside the view at the target offset: the first and the last index, or
    // {-1, -1} when there is none (an empty list, or an item longer than the view).
    std::pair<long, long> getItemsInView() const;
    // Where a running animated scroll ends, else the scroll offset now.
    float getTargetScrollOffset() const { return m_autoScrolling ? m_scrollTo : m_offset; }
    void jumpToTop() { setScrollOffset(0); }
    void jumpToBottom() { setScrollOffset(getMaxScrollOffset()); }
    bool isAutoScrolling() const { return m_autoScrolling; }
    void stopAutoScroll();

    float getScrollOffset() const { return m_offset; }
    void setScrollOffset(float offset);
    float getMaxScrollOffset() const;
    // Length of all items plus margins along the scroll axis.
    float getContentLength() const;
    // Where the content's lower-left corner is in the view (the "inner container" origin).
    Vec2 getInnerContainerPosition() const;
    Size getInnerContainerSize() const;

    // Positions the items now (also done on every change and before drawing).
    void refreshView();

    void setContentSize(const Size& size) override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentToDesign,
               uint8_t parentOpacity) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

protected:
    Widget* createCloneInstance() const override { return ListView::create(); }
    void copySpecialProperties(const Widget* model) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void childReordered(Node* child) override;

private:
    void handleDrag(TouchEventType type, Widget* sender, Touch* touch);
    // Scrolls to `target` (clamped), animated over `seconds` (0 = at once).
    void scrollToOffset(float target, float seconds);
    // Item extent along the scroll axis (scaled), and its start from the content start.
    float itemLength(const Node* item) const;
    float itemStart(size_t index) const;
    float viewLength() const;
    // The widget children in order, rebuilt from the children only after a change it could
    // not follow.
    const std::vector<Widget*>& items() const;
    // Item starts and lengths from item `first` on (from the first when they are stale), read
    // from the items' sizes now.
    void measureFrom(size_t first) const;
    void ensureMeasured() const;
    // Measures from item `first` on and places the items: all of them when the scroll offset
    // had to be clamped, else those from `first`.
    void layoutFrom(size_t first);
    void placeItem(size_t index);
    // After `child` was added or removed: keeps the item list and the layout in step.
    void childAdded(Node* child);
    void childRemoved(Node* child);
    void itemsChanged();

    mutable std::vector<Widget*> m_items;
    mutable bool m_itemsValid = false;
    // Per item: start from the content start and length along the scroll axis.
    mutable std::vector<float> m_starts, m_lengths;
    mutable bool m_measured = false; // m_starts and m_lengths match m_items
    // The items drawn by the last visit, [first, end): those that leave the view let go of
    // their draw caches, so scrolling through a long list keeps only the shown rows' textures.
    size_t m_drawnFirst = 0, m_drawnEnd = 0;

    Direction m_direction = Direction::VERTICAL;
    Gravity m_gravity = Gravity::CENTER_HORIZONTAL;
    float m_margin = 0;
    float m_scrollTime = DEFAULT_SCROLL_TIME;
    RefPtr<Widget> m_model;
    float m_offset = 0;

    bool m_autoScrolling = false;
    float m_scrollFrom = 0, m_scrollTo = 0, m_scrollElapsed = 0, m_scrollDuration = 0;

    Touch* m_dragTouch = nullptr;
    bool m_dragging = false;
    float m_dragStartOffset = 0;
    Vec2 m_dragStart;
};

} // namespace engine
