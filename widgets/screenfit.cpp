#include "screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ScreenFit {

namespace {

// The frame the window system has put around a shown window, or the allowance.
QMargins frameOf(const QWidget *window)
{
    if (window->isVisible() && window->windowHandle()) {
        const QMargins m = window->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    return frameAllowance();
}

bool isFittedKind(const QWidget *w)
{
    if (!w->isWindow() || w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

class ShowFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The show event comes before the window is mapped, with its layout active.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (isFittedKind(w))
                if (const QScreen *screen = w->screen())
                    fitInto(w, screen->availableGeometry());
        }
        return false;
    }
};

} // namespace

QMargins frameAllowance() { return {8, 32, 8, 8}; }

void fitInto(QWidget *window, const QRect &available)
{
    if (!window || !available.isValid())
        return;
    const QMargins frame = frameOf(window);
    const QRect room = available.marginsRemoved(frame);
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    const bool fits = window->width() <= room.width() && window->height() <= room.height();
    // A main window that does not fit takes the whole room: what it gives up
    // in one direction it may use in the other.
    const QSize wanted = fits || window->windowType() != Qt::Window
                             ? window->size()
                             : room.size().boundedTo(window->maximumSize());
    const QSize size = wanted.boundedTo(room.size()).expandedTo(least);
    if (size != window->size())
        window->resize(size);

    // A window placed already (moved, or shown before) is moved back inside;
    // one not placed yet is placed by the window system or its dialog code,
    // which keep a window that fits on the screen.
    if (!window->testAttribute(Qt::WA_Moved) && !window->isVisible())
        return;
    const QSize outer = size.grownBy(frame);
    QPoint pos = window->pos(); // a window's position includes its frame
    pos.setX(qBound(available.left(), pos.x(), qMax(available.left(), available.right() + 1 - outer.width())));
    pos.setY(qBound(available.top(), pos.y(), qMax(available.top(), available.bottom() + 1 - outer.height())));
    if (pos != window->pos())
        window->move(pos);
}

void install()
{
    static ShowFilter *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new ShowFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace ScreenFit
