// Reference counting, the autorelease pool and RefPtr.
#include "engine/core/director/Director.h"
#include "engine/core/memory/AutoreleasePool.h"
#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

namespace {

using engine::AutoreleasePool;
using engine::Node;
using engine::RefPtr;

// Counts live instances so a test sees exactly when one is deleted.
class Probe : public Node {
public:
    static inline int alive = 0;
    static Probe* create(bool succeed = true) { return engine::createAndInit<Probe>(succeed); }
    bool init(bool succeed) { return Node::init() && succeed; }
    ~Probe() override { --alive; }

protected:
    using Node::init;
    Probe() { ++alive; }
    ENGINE_ALLOW_CREATE;
};

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::alive = 0; }
    testing_support::HeadlessApp app;
};

TEST_F(MemoryTest, FactoryAutoreleasesAndTheFrameDrainsThePool) {
    Probe* p = Probe::create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_TRUE(AutoreleasePool::getInstance().contains(p));
    app.frames(1);
    EXPECT_EQ(Probe::alive, 0) << "an unowned autoreleased object dies at the end of the frame";
}

TEST_F(MemoryTest, FailedInitYieldsNullAndLeaksNothing) {
    const std::size_t pooled = AutoreleasePool::getInstance().size();
    EXPECT_EQ(Probe::create(false), nullptr);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(AutoreleasePool::getInstance().size(), pooled);
}

TEST_F(MemoryTest, ParentKeepsChildAliveUntilRemoved) {
    RefPtr<Node> parent = Node::create();
    Probe* child = Probe::create();
    parent->addChild(child);
    app.frames(1);
    EXPECT_EQ(Probe::alive, 1);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    parent->removeChild(child);
    EXPECT_EQ(Probe::alive, 0);
}

TEST_F(MemoryTest, RetainOutlivesThePoolAndReleaseDeletes) {
    Probe* p = Probe::create();
    p->retain();
    app.frames(3);
    EXPECT_EQ(Probe::alive, 1);
    p->release();
    EXPECT_EQ(Probe::alive, 0);
}

TEST_F(MemoryTest, RefPtrCopiesMovesAndResets) {
    Probe* raw = Probe::create();
    {
        RefPtr<Probe> a = raw;
        RefPtr<Probe> b = a;
        EXPECT_EQ(raw->getReferenceCount(), 3u); // pool + a + b
        RefPtr<Probe> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(raw->getReferenceCount(), 3u);
        RefPtr<Probe>& same = a;
        a = same; // self-assignment keeps the object
        EXPECT_EQ(raw->getReferenceCount(), 3u);
        app.frames(1);
        EXPECT_EQ(raw->getReferenceCount(), 2u);
    }
    EXPECT_EQ(Probe::alive, 0);
}

TEST_F(MemoryTest, ObjectsAutoreleasedWhileDrainingAreDrainedToo) {
    // A destructor that autoreleases another object: the pool keeps draining until empty.
    struct Chain : Node {
        Node* next = nullptr;
        ~Chain() override {
            if (next) {
                next->autorelease();
            }
        }
    };
    Probe* second = Probe::create();
    second->retain();
    AutoreleasePool::getInstance().clear();
    ASSERT_EQ(second->getReferenceCount(), 1u);
    auto* first = new Chain();
    first->next = second; // hands its reference over
    first->autorelease();
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(AutoreleasePool::getInstance().size(), 0u);
}

} // namespace
