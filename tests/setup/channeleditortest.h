#pragma once

#include "messageseam.h"
#include "setuptesthelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>

// Tests of the channel-table editors (the set-up's editor of a new
// configuration and the lite edition's device channels). A test class derives
// from QObject first and from this.
namespace SetupTest {

template <class Editor>
class ChannelEditorTest
{
protected:
    std::unique_ptr<Collection> m_driver;
    std::unique_ptr<Editor> m_editor;
    QTableWidget *m_table = nullptr;

    // A new editor with the driver of `model`, handed to it by `setUp` before
    // the editor is shown; its table found.
    void openWith(const QString &model, const std::function<void(Editor &, Collection *)> &setUp)
    {
        m_editor.reset();
        m_driver = driver(model);
        QVERIFY(m_driver);
        m_editor = std::make_unique<Editor>();
        setUp(*m_editor, m_driver.get());
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
        m_table = m_editor->template findChild<QTableWidget *>("tableWidget_List");
        QVERIFY(m_table);
    }
    void closeEditor()
    {
        m_editor.reset();
        m_driver.reset();
    }

    QComboBox *comboEditor() const { return m_table->findChild<QComboBox *>("comboBox_CellEditor"); }
    QLineEdit *lineEditor() const { return m_table->findChild<QLineEdit *>("lineEdit_CellEditor"); }
    void press(const char *button)
    {
        QTest::mouseClick(m_editor->template findChild<QPushButton *>(button), Qt::LeftButton);
    }
    QCheckBox *checkBox(int row, int column) const
    {
        QWidget *w = m_table->cellWidget(row, column);
        return w ? w->findChild<QCheckBox *>() : nullptr;
    }

    // With no row checked, batch tells the user to choose channels first in a
    // box titled `title`; select all then checks every one of `rows` rows, and
    // a second press unchecks them, the button's text following.
    void checkSelectAll(int rows, const QString &title)
    {
        {
            TestSupport::MessageSeam seam;
            seam.expect("请先选择通道！");
            press("pushButton_Batch");
            QVERIFY(seam.allSeen());
            QCOMPARE(seam.shown().first().title, title);
        }
        auto *all = m_editor->template findChild<QPushButton *>("pushButton_All");
        press("pushButton_All");
        QCOMPARE(all->text(), QString("取消全选"));
        for (int row = 0; row < rows; ++row)
            QVERIFY(checkBox(row, Editor::ColSelect)->isChecked());
        press("pushButton_All");
        QCOMPARE(all->text(), QString("全选"));
        for (int row = 0; row < rows; ++row)
            QVERIFY(!checkBox(row, Editor::ColSelect)->isChecked());
    }
};

} // namespace SetupTest
