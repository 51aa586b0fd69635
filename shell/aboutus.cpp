#include "aboutus.h"

#include "services/update.h"
#include "services/updateconfig.h"
#include "shell/updatedialogs.h"
#include "widgets/form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

AboutUs::AboutUs(const AboutProduct &product, QWidget *parent)
    : QDialog(parent)
    , m_product(product)
{
    setObjectName(QStringLiteral("AboutUs"));
    resize(261, 271);
    setMinimumSize(220, 270);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/AboutUs.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    auto *layout = Form::make<QVBoxLayout>(this, "verticalLayout");
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSizeConstraint(QLayout::SetMinimumSize); // a longer line of another language still shows

    const auto label = [this, layout](const char *name) {
        auto *l = Form::make<QLabel>(this, name);
        layout->addWidget(l);
        return l;
    };
    m_labelName = label("label_Name");
    m_labelNameEnglish = label("label_NameEnglish");
    m_labelVersion = label("label_2");
    m_labelRights = label("label");
    m_labelRights->setWordWrap(true);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(6);
    m_updateButton = Form::make<QPushButton>(this, "pushButton_UpData");
    m_okButton = Form::make<QPushButton>(this, "pushButton_OK");
    buttons->addWidget(m_updateButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);

    // Enter closes the box: OK is its default, and the check for updates, the
    // first button in the focus chain, never becomes the default by focus.
    m_updateButton->setAutoDefault(false);
    m_okButton->setDefault(true);
    m_okButton->setFocus();

    connect(m_updateButton, &QPushButton::clicked, this, &AboutUs::pt_UpData_clicked);
    connect(m_okButton, &QPushButton::clicked, this, &AboutUs::pt_OK_clicked);
    retranslateUi();
}

AboutUs::~AboutUs()
{
    // A check or download still running ends with the dialog; nothing is started.
    delete m_update;
}

void AboutUs::retranslateUi()
{
    setWindowTitle(tr("关于"));
    m_labelName->setText(tr("多通道温度采集系统"));
    m_labelNameEnglish->setText(m_product.englishName ? tr(m_product.englishName) : QString());
    m_labelVersion->setText(tr("版本：V1.0"));
    m_labelRights->setText(tr("版权所有 © daqstation"));
    m_updateButton->setText(tr("检查更新"));
    m_okButton->setText(tr("OK"));
}

void AboutUs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The wrapped rights line may need more height than the dialog's size.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

void AboutUs::setVersion(const QString &version)
{
    m_labelVersion->setText(tr("版本：") + version);
    m_version = version.mid(1);
}

void AboutUs::setBusyCheck(std::function<bool()> busy)
{
    m_busy = std::move(busy);
}

QString AboutUs::updateQuery() const
{
    return QStringLiteral("version=") + m_version;
}

void AboutUs::pt_OK_clicked()
{
    close();
}

void AboutUs::pt_UpData_clicked()
{
    if (m_update)
        return;
    auto *update = new Update(new UpdateDialogs(this), UpdateConfig::load(), this);
    update->setBusyCheck(m_busy);
    m_update = update;
    m_updateButton->setEnabled(false);
    // Closing the dialog ends a waiting check or a running download.
    connect(this, &QDialog::finished, update, &Update::abort);
    connect(update, &Update::finished, this, [this, update] {
        m_updateButton->setEnabled(true);
        update->deleteLater();
    });
    update->checkForUpdate(m_product.id, updateQuery());
}
