#pragma once
// The requests of one community job (share, feed, vote or fetch). The bridge's replies carry no
// sign of the request they answer, so one request at a time is at the bridge: the others wait in
// line and the next is sent when the reply to the one before has come. Each reply goes to its own
// request's completion. Main thread only; a send never answers at once (replies come through
// the main queue).
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

template <class Reply>
class RequestLine {
public:
    using Send = std::function<void()>;
    using Answer = std::function<void(Reply)>;

    // Queues a request; sends it at once when no request is at the bridge. Returns its number.
    uint64_t add(Send send, Answer answer) {
        const uint64_t id = ++lastId_;
        requests_.push_back({id, std::move(send), std::move(answer), false});
        if (requests_.size() == 1) sendFront();
        return id;
    }

    // The reply to the request at the bridge: answers it (an abandoned request takes its reply
    // without an answer), then sends the next. A reply while nothing is at the bridge is dropped.
    void deliver(Reply reply) {
        if (requests_.empty()) return;
        Request done = std::move(requests_.front());
        requests_.pop_front();
        if (!requests_.empty()) sendFront();
        if (!done.abandoned && done.answer) done.answer(std::move(reply));
    }

    // Takes every request out of the line's hands: those waiting leave the line, and the one at
    // the bridge stays, abandoned, until its reply comes and is dropped. Returns what answers them
    // all with `empty`, in the order they were made, for the caller to run when it likes.
    [[nodiscard]] std::function<void()> abandonAll(const Reply& empty) {
        std::vector<Answer> answers;
        if (requests_.empty()) return [] {};
        if (!requests_.front().abandoned) {
            answers.push_back(requests_.front().answer);
            requests_.front().abandoned = true;
        }
        for (auto it = requests_.begin() + 1; it != requests_.end(); ++it) answers.push_back(std::move(it->answer));
        requests_.erase(requests_.begin() + 1, requests_.end());
        return [answers = std::move(answers), empty] {
            for (const Answer& answer : answers)
                if (answer) answer(empty);
        };
    }

    // The number of the request at the bridge; 0 when none.
    uint64_t inFlight() const { return requests_.empty() ? 0 : requests_.front().id; }

private:
    struct Request {
        uint64_t id;
        Send send;
        Answer answer;
        bool abandoned;
    };

    void sendFront() {
        if (requests_.front().send) requests_.front().send();
    }

    std::deque<Request> requests_;
    uint64_t lastId_ = 0;
};
