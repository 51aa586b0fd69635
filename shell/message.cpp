/*
 * Builds the contact dialog in code: a vertical layout holds four labels and then a row with the
 * OK button. retranslateUi fills the texts once every widget exists, and the button only closes
 * the dialog.
 */
#include "message.h"
#include "widgets/form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Message::Message(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Message"));
    resize(366, 298);
    setMinimumSize(355, 280);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/Message.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    auto *layout = Form::make<QVBoxLayout>(this, "verticalLayout");
    layout->setSpacing(20);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSizeConstraint(QLayout::SetMinimumSize); // longer lines of another language still show
    // Creates a child label and appends it to the main layout, so the labels appear top to bottom
    // in call order.
    const auto label = [this, layout](const char *name) {
        auto *l = Form::make<QLabel>(this, name);
        layout->addWidget(l);
        return l;
    };
    m_labelName = label("label_Name");
    m_labelTelephone = label("label_Telephone");
    m_labelQQ = label("label_QQ");
    m_labelAddress = label("label_Address");
    // Only the address wraps; the other lines widen the dialog through the minimum-size
    // constraint.
    m_labelAddress->setWordWrap(true);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(6);
    m_okButton = Form::make<QPushButton>(this, "pushButton_OK");
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);
    connect(m_okButton, &QPushButton::clicked, this, &Message::pt_OK_clicked);
    // Must follow the widget creation above, since it writes into every label pointer.
    retranslateUi();
}

void Message::retranslateUi()
{
    setWindowTitle(tr("联系我们"));
    m_labelName->setText(tr("诺瓦勒测控技术有限公司"));
    m_labelTelephone->setText(tr("客服电话：400-000-0000"));
    m_labelQQ->setText(tr("客服QQ：10000000"));
    m_labelAddress->setText(tr("地址：测控科技园 1 号楼"));
    m_okButton->setText(tr("确定"));
}

void Message::pt_OK_clicked()
{
    close();
}
