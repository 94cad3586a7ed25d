#pragma once
// How worker threads reach the windows: they never touch a widget; they
// hand a function to the dispatcher, which runs it on the thread the
// dispatcher lives on (the user-interface thread) from the Qt event loop.
// Engine events (progress, results, log lines) are forwarded this way.
#include <QObject>
#include <functional>

namespace quillon {

class UiDispatcher : public QObject {
    Q_OBJECT
public:
    explicit UiDispatcher(QObject* parent = nullptr);

    // Queues fn to run on the dispatcher's thread, in posting order, and
    // returns at once. Safe from any thread. Functions still queued when the
    // dispatcher is destroyed are dropped.
    void Post(std::function<void()> fn);
    // A synchronized call: runs fn on the dispatcher's thread and waits for
    // it to finish. On that thread itself fn runs at once.
    void Call(const std::function<void()>& fn);

    // A function for an engine's event hook: each call posts handler with
    // a copy of the event's value. The dispatcher must outlive the hook.
    template <typename T>
    std::function<void(const T&)> Forward(std::function<void(const T&)> handler) {
        return [this, handler = std::move(handler)](const T& value) {
            Post([handler, value] { handler(value); });
        };
    }
};

} // namespace quillon
