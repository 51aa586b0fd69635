#pragma once

#include <QDialog>

class QLabel;
class QMovie;
class QPushButton;
class QVBoxLayout;

// The modal busy box shown while a worker thread talks to instruments or writes
// a report: an animated picture above a text. The user cannot close it (Escape
// and the window's close request are refused), so a second worker cannot start
// while the first still runs; its owner closes it with close() or hide() when
// the worker's result arrives. It is 300 x 80 pixels, wider when its text
// needs more room. A box may offer a button to cancel the work.
class QWaiting : public QDialog
{
    Q_OBJECT

public:
    explicit QWaiting(QWidget *parent = nullptr);
    ~QWaiting() override;

    void setText(const QString &text);
    QString text() const;

    // Adds a button with `buttonText` under the text that lets the user end
    // the wait: a click disables it and emits cancelRequested(); the owner
    // closes the box once its worker has stopped.
    void allowCancel(const QString &buttonText);
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static constexpr int BoxWidth = 300;
    static constexpr int BoxHeight = 80;
    static constexpr int TextMargin = 12;

    void fitText();

    QLabel *m_picture = nullptr;
    QLabel *m_text = nullptr;
    QMovie *m_movie = nullptr;
    QPushButton *m_cancel = nullptr;
    QVBoxLayout *m_layout = nullptr;
    bool m_closing = false;
};
