// The one-value and date-and-number input dialogs. The OK button is the default one, so Enter in a
// field confirms; but when the first field has a normaliser, an Enter that changes what was typed only
// shows the normalised text, and confirming is the user's next step. The normaliser also runs on
// leaving the field and on closing.
#include "platform/ui/InputDialogs.h"

#include "platform/ui/UiInternal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace bpx::ui {

// The class name the subclass passes becomes the object name, and the label text is read as UTF-8.
// Every child is made with the dialog as parent, so the dialog owns it. Layout is left to
// arrange(), which each subclass calls once it has made its own fields.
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
    // OK is the default button, so Enter in a field presses it. Cancel has autoDefault off, so it
    // cannot become the default even while it has focus, and Enter still means OK.
    m_ok->setDefault(true);
    setRoleName(m_ok, "OK");
    m_cancel = new QPushButton(QStringLiteral("Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setAutoDefault(false);
    setRoleName(m_cancel, "Cancel");

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // editingFinished comes on Enter and when the field is left.
    connect(m_edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
    // The filter sees each key press of the first field before the field itself and before the
    // dialog's default-button handling does.
    m_edit1->installEventFilter(this);
}

// Take "1.5.23" typed and then Enter. Edit1Exit rewrites the text, the text differs, and the key
// is eaten, so the dialog stays open. A second Enter finds the text unchanged and passes the key
// on. The field then emits editingFinished and the dialog accepts, which runs done(), so edit1Left
// can come several times for one confirmation.
bool AraInDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit1 && event->type() == QEvent::KeyPress && m_normaliser) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            const QString typed = m_edit1->text();
            Edit1Exit();
            // The first Enter shows the normalised text; the next one (text already normal) confirms.
            if (m_edit1->text() != typed) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// This only ever widens the window and never narrows it.
void AraInDialog::fitCaption() {
    const int needed = internal::widthForCaption(windowTitle());
    if (width() < needed) resize(needed, height());
}

// The vertical layout is made with the dialog as parent, so it becomes the dialog's layout and
// arrange() must run only once. The stretch keeps the buttons at the bottom. A show or a later
// caption can still widen the starting size through fitCaption().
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

// QDialog's own return value is dropped, and the product's code that done() stored is returned
// instead.
int AraInDialog::exec() {
    m_modalResult = 2;
    QDialog::exec();
    return m_modalResult;
}

// The normaliser runs before every close, whether by OK, Annulla, Escape or the close box, so
// text() after exec() gives the normalised value. Any result other than Accepted maps to 2.
void AraInDialog::done(int result) {
    Edit1Exit();
    m_modalResult = result == QDialog::Accepted ? 1 : 2;
    QDialog::done(result);
}

// A spontaneous show comes from the window system, for example on restore. Only a show made by the
// program focuses the first field and selects its text, so that typing replaces the preset value.
void AraInDialog::showEvent(QShowEvent *event) {
    fitCaption();
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_edit1->setFocus(Qt::OtherFocusReason);
        m_edit1->selectAll();
    }
}

// The text is set only when it changes, which leaves the cursor alone for text that is already
// normal. The signal fires even when there is no normaliser.
void AraInDialog::Edit1Exit() {
    if (m_normaliser) {
        const QString normal = QString::fromStdString(m_normaliser(m_edit1->text().toStdString()));
        if (normal != m_edit1->text()) m_edit1->setText(normal);
    }
    emit edit1Left();
}

void AraInDialog::setCaption(const std::string &caption) {
    setWindowTitle(QString::fromStdString(caption));
    fitCaption();
}
std::string AraInDialog::caption() const { return windowTitle().toStdString(); }
void AraInDialog::setLabelText(const std::string &text) { m_label->setText(QString::fromStdString(text)); }
std::string AraInDialog::labelText() const { return m_label->text().toStdString(); }
void AraInDialog::setText(const std::string &text) { m_edit1->setText(QString::fromStdString(text)); }
std::string AraInDialog::text() const { return m_edit1->text().toStdString(); }
void AraInDialog::setMaxLength(int length) { m_edit1->setMaxLength(length); }

TAraIn1Form::TAraIn1Form(QWidget *parent) : AraInDialog("TAraIn1Form", "Inserisci il valore:", parent) {
    arrange({m_edit1});
}

// The second field has no normaliser and no event filter.
TAraIn2Form::TAraIn2Form(QWidget *parent) : AraInDialog("TAraIn2Form", "Inserisci data e numero:", parent) {
    m_edit2 = new QLineEdit(this);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    arrange({m_edit1, m_edit2});
}

void TAraIn2Form::setText2(const std::string &text) { m_edit2->setText(QString::fromStdString(text)); }
std::string TAraIn2Form::text2() const { return m_edit2->text().toStdString(); }
void TAraIn2Form::setMaxLength2(int length) { m_edit2->setMaxLength(length); }

} // namespace bpx::ui
