// The product's small modal input dialogs: TAraIn1Form asks for one value, TAraIn2Form for a date and a
// number. Callers re-caption them, set the label and limits, and may give a normaliser that rewrites
// what was typed in the first field when it is left, when Enter is pressed in it and when the dialog
// closes (the account lookup turns "1.5.23" into the full account code this way).
#pragma once
#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace bpx::ui {

// Common frame: caption "Dialog", a label, the edits, "OK" (default) and "Annulla" (Escape; scripts may
// click it as "Cancel"). The window is at least as wide as its caption needs. exec() gives the modal
// result of the product: 1 for OK, 2 for Annulla or a closed window.
class AraInDialog : public QDialog {
    Q_OBJECT
public:
    using Normaliser = std::function<std::string(const std::string &)>;

    int exec() override;
    int modalResult() const { return m_modalResult; }

    void setCaption(const std::string &caption);
    std::string caption() const;
    void setLabelText(const std::string &text);
    std::string labelText() const;
    void setText(const std::string &text);       // first field
    std::string text() const;
    void setMaxLength(int length);               // first field

    // Rewrites the first field when it is left, when Enter is pressed in it (an Enter that changed the
    // text does not confirm) and when the dialog closes.
    void setNormaliser(Normaliser normaliser) { m_normaliser = std::move(normaliser); }

    QLabel *label() const { return m_label; }
    QLineEdit *edit1() const { return m_edit1; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void done(int result) override;

signals:
    // The first field was left or Enter was pressed in it, after the normaliser ran.
    void edit1Left();

protected:
    AraInDialog(const char *className, const char *label, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Lays out the label, the row of fields and the buttons.
    void arrange(const QList<QWidget *> &fields);
    void Edit1Exit();

    QLabel *m_label;
    QLineEdit *m_edit1;
    QPushButton *m_ok;
    QPushButton *m_cancel;

private:
    void fitCaption();

    Normaliser m_normaliser;
    int m_modalResult = 2;
};

class TAraIn1Form : public AraInDialog {
    Q_OBJECT
public:
    explicit TAraIn1Form(QWidget *parent = nullptr);
};

class TAraIn2Form : public AraInDialog {
    Q_OBJECT
public:
    explicit TAraIn2Form(QWidget *parent = nullptr);

    QLineEdit *edit2() const { return m_edit2; }
    void setText2(const std::string &text);
    std::string text2() const;
    void setMaxLength2(int length);

private:
    QLineEdit *m_edit2;
};

} // namespace bpx::ui
