#include "qwaiting.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

QWaiting::QWaiting(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setModal(true);
    setFixedSize(BoxWidth, BoxHeight);

    m_picture = new QLabel(this);
    m_picture->setScaledContents(true);
    m_movie = new QMovie(QStringLiteral(":/KWD4100/Image/wait.gif"), QByteArray(), this);
    m_picture->setMovie(m_movie);
    m_movie->start();

    m_text = new QLabel(tr("参数设置中，请稍等..."), this);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_picture, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_layout->addWidget(m_text, 0, Qt::AlignHCenter | Qt::AlignVCenter);
}

QWaiting::~QWaiting() = default;

void QWaiting::setText(const QString &text)
{
    m_text->setText(text);
    fitText();
}

// The box keeps its size unless its text, in the font it is shown in (its
// owner's style sheet applies), needs more width: then it grows to show the
// text whole.
void QWaiting::fitText()
{
    ensurePolished();
    m_text->ensurePolished();
    const int needed = m_text->sizeHint().width() + 2 * TextMargin;
    const int buttonRow = m_cancel ? m_cancel->sizeHint().height() + 12 : 0;
    setFixedSize(qMax(BoxWidth, needed), BoxHeight + buttonRow);
}

void QWaiting::showEvent(QShowEvent *event)
{
    fitText();
    QDialog::showEvent(event);
}

QString QWaiting::text() const { return m_text->text(); }

void QWaiting::allowCancel(const QString &buttonText)
{
    if (m_cancel)
        return;
    m_cancel = new QPushButton(buttonText, this);
    m_cancel->setObjectName(QStringLiteral("pushButton_Cancel"));
    m_layout->addWidget(m_cancel, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_layout->setContentsMargins(0, 0, 0, 8);
    fitText();
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancel->setEnabled(false);
        emit cancelRequested();
    });
}

// Escape and the close request of the window system end up here; only the
// owner's close() (a non-spontaneous close event) may close the box.
void QWaiting::reject()
{
    if (m_closing)
        QDialog::reject();
}

void QWaiting::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QWaiting::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}
