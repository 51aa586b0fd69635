/*
 * Sizes line edits and buttons from the font and style they actually have: widthFor asks the style
 * for a line edit's size around the measured text, and the other functions apply such widths as
 * minimum widths.
 */
#include "form.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace Form {

int widthFor(QLineEdit *edit, const QString &longest)
{
    // Polishing first applies any style sheet, so the font and margins read below are final.
    edit->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    // The text, the line edit's own margin of 2 on each side, its text and
    // contents margins, and a pixel for the cursor.
    const QMargins text = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    const int inner = QFontMetrics(edit->font()).horizontalAdvance(longest) + 2 * 2 + 1 + text.left() + text.right()
                      + contents.left() + contents.right();
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->sizeHint().height()), edit)
        .width();
}

void fitToText(QLineEdit *edit, const QString &longest)
{
    // Only raises the minimum and never lowers one set before.
    edit->setMinimumWidth(qMax(edit->minimumWidth(), widthFor(edit, longest)));
}

namespace {

class TextFit : public QObject
{
public:
    TextFit(QLineEdit *edit, const QString &longest)
        : QObject(edit)
        , m_longest(longest)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (t == QEvent::FontChange || t == QEvent::StyleChange || t == QEvent::Polish) {
            auto *edit = static_cast<QLineEdit *>(watched);
            // Sets the minimum rather than raising it, so the width can shrink again when the font
            // gets smaller.
            edit->setMinimumWidth(widthFor(edit, m_longest));
        }
        // Returning false lets the edit handle the event itself as well.
        return false;
    }

private:
    const QString m_longest;
};

} // namespace

void keepFitToText(QLineEdit *edit, const QString &longest)
{
    // The filter is a child of the edit and is destroyed with it.
    edit->installEventFilter(new TextFit(edit, longest));
    fitToText(edit, longest);
}

void reserveWidth(QAbstractButton *button, const QStringList &texts)
{
    button->ensurePolished();
    const QString shown = button->text();
    int width = 0;
    for (const QString &text : texts) {
        // Each text is set briefly so that sizeHint measures it; the shown text is restored
        // afterwards.
        button->setText(text);
        width = qMax(width, button->sizeHint().width());
    }
    button->setText(shown);
    button->setMinimumWidth(width);
}

} // namespace Form
