// The one-value and date-and-number input dialogs. The OK button is the default one, so Enter in a
// field confirms; the first field's normaliser runs before that, on leaving the field and on closing.
#include "platform/ui/InputDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace bpx::ui {

AraInDialog::AraInDialog(const char *className, const char *label, QWidget *parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(className));
    setWindowTitle(QStringLiteral("Dialog"));
    setModal(true);

    m_label = new QLabel(QString::fromUtf8(label), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_edit1 = new QLineEdit(this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_label->setBuddy(m_edit1);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setAutoDefault(false);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // editingFinished comes on Enter and when the field is left.
    connect(m_edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
}

void AraInDialog::arrange(const QList<QWidget *> &fields) {
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_label);
    auto *row = new QHBoxLayout;
    for (QWidget *field : fields) row->addWidget(field);
    column->addLayout(row);
    column->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    resize(340, 130);
}

int AraInDialog::exec() {
    m_modalResult = 2;
    QDialog::exec();
    return m_modalResult;
}

void AraInDialog::done(int result) {
    Edit1Exit();
    m_modalResult = result == QDialog::Accepted ? 1 : 2;
    QDialog::done(result);
}

void AraInDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_edit1->setFocus(Qt::OtherFocusReason);
        m_edit1->selectAll();
    }
}

void AraInDialog::Edit1Exit() {
    if (m_normaliser) {
        const QString normal = QString::fromStdString(m_normaliser(m_edit1->text().toStdString()));
        if (normal != m_edit1->text()) m_edit1->setText(normal);
    }
    emit edit1Left();
}

void AraInDialog::setCaption(const std::string &caption) { setWindowTitle(QString::fromStdString(caption)); }
std::string AraInDialog::caption() const { return windowTitle().toStdString(); }
void AraInDialog::setLabelText(const std::string &text) { m_label->setText(QString::fromStdString(text)); }
std::string AraInDialog::labelText() const { return m_label->text().toStdString(); }
void AraInDialog::setText(const std::string &text) { m_edit1->setText(QString::fromStdString(text)); }
std::string AraInDialog::text() const { return m_edit1->text().toStdString(); }
void AraInDialog::setMaxLength(int length) { m_edit1->setMaxLength(length); }

TAraIn1Form::TAraIn1Form(QWidget *parent) : AraInDialog("TAraIn1Form", "Inserisci il valore:", parent) {
    arrange({m_edit1});
}

TAraIn2Form::TAraIn2Form(QWidget *parent) : AraInDialog("TAraIn2Form", "Inserisci data e numero:", parent) {
    m_edit2 = new QLineEdit(this);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    arrange({m_edit1, m_edit2});
}

void TAraIn2Form::setText2(const std::string &text) { m_edit2->setText(QString::fromStdString(text)); }
std::string TAraIn2Form::text2() const { return m_edit2->text().toStdString(); }
void TAraIn2Form::setMaxLength2(int length) { m_edit2->setMaxLength(length); }

} // namespace bpx::ui
