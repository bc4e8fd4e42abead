/* A stand-in for libBrinaPX.so with a few exports of known behaviour, so that the host's way of calling
   (texts in Windows-1252, buffers preset and read back, numbers, results, the last error) is checked
   without the real work behind the exports. */
#include "boundary/BrinaPX.h"

#include <stdio.h>
#include <string.h>

static char ultimoErrore[256];

static void inizio(void) { ultimoErrore[0] = '\0'; }

/* Appends "X" to the code it gets: shows that the preset arrives and the answer goes back. */
int32_t RicercaFornitoE(uint32_t utente, char *codice) {
    (void)utente;
    inizio();
    strcat(codice, "X");
    return (int32_t)strlen(codice);
}

/* The code "perchè" (in Windows-1252) decodes to "Città di prova"; the code "ERRORE" fails. */
int32_t DecodificaCampoFornitoE(uint32_t utente, const char *codice, char *campo) {
    (void)utente;
    inizio();
    if (strcmp(codice, "ERRORE") == 0) {
        strcpy(ultimoErrore, "Campo \"Citt\xE0\" inesistente nella tabella FORNITO");
        campo[0] = '\0';
        return 0;
    }
    if (strcmp(codice, "perch\xE8") == 0 && strcmp(campo, "RagSoc") == 0) {
        strcpy(campo, "Citt\xE0 di prova");
        return (int32_t)strlen(campo);
    }
    campo[0] = '\0';
    return 0;
}

/* The due date of instalment n is the first of month n of 2024; the user number goes into the result. */
int32_t RiceviDataScadenzaE(uint32_t utente, const char *id, const char *linea, int32_t rata, char *data) {
    inizio();
    if (strcmp(data, "01/01/1900") != 0 || strcmp(linea, "FT") != 0 || id[0] == '\0') return -1;
    sprintf(data, "01/%02d/2024", (int)rata);
    return (int32_t)(utente * 100 + strlen(data));
}

uint8_t ScadPagamenti(uint32_t utente, const char *id, const char *linea) {
    (void)utente;
    (void)linea;
    inizio();
    return id[0] != '\0';
}

const char *BrinaPXUltimoErrore(void) { return ultimoErrore; }
