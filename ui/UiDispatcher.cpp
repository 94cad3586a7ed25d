/*
 * Runs functions on the dispatcher's thread: Post queues them without waiting, and Call blocks its
 * caller until they have run.
 */
#include "ui/UiDispatcher.h"

#include <QThread>

namespace quillon {

UiDispatcher::UiDispatcher(QObject* parent) : QObject(parent) {}

void UiDispatcher::Post(std::function<void()> fn) {
    QMetaObject::invokeMethod(
        this, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

void UiDispatcher::Call(const std::function<void()>& fn) {
    // On its own thread a blocking queued call would deadlock, so fn runs directly.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        this, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

} // namespace quillon
