// A fixed ring of events between an interrupt handler, which puts, and the
// program, which reads. The count is the one variable both sides change: a put
// increments it once and a taking read decrements it once, each a single
// atomic step, so the ring stays right should a handler ever run on another
// thread. A put into a full ring drops the event.
#pragma once

#include <array>
#include <atomic>

template <typename Event, int Size>
class RingQueue {
public:
    void put(const Event& ev) {
        if (count_.load() >= Size) return;
        events_[write_] = ev;
        write_ = (write_ + 1) % Size;
        count_.fetch_add(1);
    }

    // Copies the oldest event into *ev and, when take, removes it; leaves *ev
    // alone when the ring is empty.
    void read(Event* ev, bool take) {
        if (count_.load() == 0) return;
        *ev = events_[read_];
        if (!take) return;
        read_ = (read_ + 1) % Size;
        count_.fetch_sub(1);
    }

    void clear() {
        count_.store(0);
        read_ = write_ = 0;
    }

    int count() const { return count_.load(); }

private:
    std::array<Event, Size> events_{};
    std::atomic<int> count_{0};
    int write_ = 0;  // handler side
    int read_ = 0;   // program side
};
