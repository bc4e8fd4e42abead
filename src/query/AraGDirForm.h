// The directory chooser of the query tool: a drive box, the list of the current directory's folders
// (".." goes up; a folder chosen or activated is entered) and a label with the current directory.
#pragma once
#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QListWidget;

namespace bpx::query {

class TAraGDirForm : public QDialog {
public:
    static constexpr const char *kCaption = "Selezione directory tabelle temporanee";

    TAraGDirForm(QWidget *parent, const std::string &ditta, const std::string &directory);
    void Entra(const std::string &directory);
    const std::string &directory() const { return m_directory; }
    // OK: the directory with its closing separator and "ok"; Cancel: "cancel" (the directory as it was).
    std::string esito() const { return m_esito; }
    std::string scelta() const;

private:
    void Riempi();

    std::string m_directory;
    std::string m_iniziale;
    std::string m_esito = "cancel";
    QComboBox *m_unita = nullptr;
    QListWidget *m_lista = nullptr;
    QLabel *m_etichetta = nullptr;
};

} // namespace bpx::query
