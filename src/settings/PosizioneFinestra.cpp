// Window positions in STOPOS1 (one row per project, situation and user): read at the end of a window's
// initialisation (a window without one opens centred), written when it closes, and only when something
// changed. Each operation runs in a
// transaction of its own, ended on every path.
#include "settings/PosizioneFinestra.h"

#include "platform/ui/WindowPlace.h"

#include <QWidget>

namespace bpx {

namespace {

void ChiaviPosizione(firebird::Query &q, std::uint32_t utente, int situazione, int progetto) {
    q.setParam("CODICESITUAZIONE", situazione);
    q.setParam("CODICEUTENTE", static_cast<long long>(utente));
    q.setParam("CODICEPROGETTO", progetto);
}

std::optional<Geometria> Seleziona(firebird::Query &q, std::uint32_t utente, int situazione, int progetto) {
    q.addLine("SELECT POSX, POSY, DIMX, DIMY FROM STOPOS1");
    q.addLine("WHERE CODICESITUAZIONE = :CODICESITUAZIONE AND CODICEUTENTE = :CODICEUTENTE");
    q.addLine("AND CODICEPROGETTO = :CODICEPROGETTO");
    ChiaviPosizione(q, utente, situazione, progetto);
    q.open();
    std::optional<Geometria> g;
    if (!q.eof()) {
        g = Geometria{static_cast<int>(q.fieldByName("POSX").asInteger()),
                      static_cast<int>(q.fieldByName("POSY").asInteger()),
                      static_cast<int>(q.fieldByName("DIMX").asInteger()),
                      static_cast<int>(q.fieldByName("DIMY").asInteger())};
    }
    q.close();
    return g;
}

} // namespace

std::optional<Geometria> LeggiPosizione(firebird::Database &db, std::uint32_t utente, int situazione,
                                        int progetto) {
    firebird::Transaction tr(db);
    firebird::Query q(db, tr);
    auto g = Seleziona(q, utente, situazione, progetto);
    if (tr.active()) tr.commit();
    return g;
}

bool ScriviPosizione(firebird::Database &db, std::uint32_t utente, int situazione, int progetto,
                     const Geometria &g) {
    firebird::Transaction tr(db);   // rolled back by its destructor if a statement fails
    firebird::Query q(db, tr);
    const auto registrata = Seleziona(q, utente, situazione, progetto);
    if (registrata == g) {
        if (tr.active()) tr.commit();
        return false;
    }
    q.clearSql();
    if (registrata) {
        q.addLine("UPDATE STOPOS1 SET POSX = :POSX, POSY = :POSY, DIMX = :DIMX, DIMY = :DIMY");
        q.addLine("WHERE CODICESITUAZIONE = :CODICESITUAZIONE AND CODICEUTENTE = :CODICEUTENTE");
        q.addLine("AND CODICEPROGETTO = :CODICEPROGETTO");
    } else {
        q.addLine("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, DIMX, DIMY)");
        q.addLine("VALUES (:CODICEPROGETTO, :CODICESITUAZIONE, :CODICEUTENTE, :POSX, :POSY, :DIMX, :DIMY)");
    }
    ChiaviPosizione(q, utente, situazione, progetto);
    q.setParam("POSX", g.x);
    q.setParam("POSY", g.y);
    q.setParam("DIMX", g.larghezza);
    q.setParam("DIMY", g.altezza);
    q.execSql();
    tr.commit();
    return true;
}

void RipristinaPosizione(QWidget *finestra, std::uint32_t utente, int situazione, firebird::Database &db,
                         int progetto) {
    if (!finestra) return;
    if (auto g = LeggiPosizione(db, utente, situazione, progetto)) {
        finestra->move(g->x, g->y);
        finestra->resize(g->larghezza, g->altezza);
        // Remembered on another screen, or on a larger one: it opens where it can be seen whole.
        ui::keepOnScreen(finestra);
    } else {
        ui::centreOnScreen(finestra);
    }
}

void SalvaPosizione(QWidget *finestra, std::uint32_t utente, int situazione, firebird::Database &db,
                    int progetto) {
    if (!finestra) return;
    ScriviPosizione(db, utente, situazione, progetto,
                    Geometria{finestra->x(), finestra->y(), finestra->width(), finestra->height()});
}

} // namespace bpx
