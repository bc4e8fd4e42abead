// The advanced-operations menu of the query window: one button per operation, each checked against the
// window's state before it gives its command word; a refused operation shows why and leaves the menu
// open. "Ch&iudi" gives no command.
#pragma once
#include <QDialog>

#include <string>

namespace bpx::query {

// What the menu's preconditions look at.
struct StatoElabAvan {
    bool bloccata = false;
    bool affiancata = false;
    bool concatenata = false;
    int livello = 0;
};

class TElabAvanForm : public QDialog {
public:
    static constexpr const char *kCampiVisibili = "CampiVisibili";
    static constexpr const char *kBloccaQuery = "BloccaQuery";
    static constexpr const char *kQueryAffiancata = "QueryAffiancata";
    static constexpr const char *kTogliQueryAffiancata = "TogliQueryAffiancata";
    static constexpr const char *kPassaPrecedente = "PassaPrecedente";
    static constexpr const char *kPassaSuccessiva = "PassaSuccessiva";
    static constexpr const char *kEliminaSuccessiva = "EliminaSuccessiva";

    TElabAvanForm(QWidget *parent, const std::string &ditta, const StatoElabAvan &stato);

    // The command chosen, empty when the menu was closed.
    const std::string &comando() const { return m_comando; }
    // Runs the checks of a command word as its button does; true when the command is given.
    bool Scegli(const std::string &comando);

private:
    StatoElabAvan m_stato;
    std::string m_comando;
};

} // namespace bpx::query
