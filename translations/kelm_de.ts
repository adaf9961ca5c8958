<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>PVEngine</name>
    <message>
        <source>Paravis has ended.</source>
        <translation>Paravis wurde beendet.</translation>
    </message>
    <message>
        <source>Paravis is busy.</source>
        <translation>Paravis ist beschäftigt.</translation>
    </message>
    <message>
        <source>Unexpected error.</source>
        <translation>Unerwarteter Fehler.</translation>
    </message>
    <message>
        <source>No Paravis database loaded!</source>
        <translation>Keine Paravis-Datenbank geladen!</translation>
    </message>
    <message>
        <source>Only full paths can be added: &quot;%1&quot;</source>
        <translation>Nur vollständige Pfade können hinzugefügt werden: „%1“</translation>
    </message>
    <message>
        <source>The path is too long (at most %1 bytes): &quot;%2...&quot;</source>
        <translation>Der Pfad ist zu lang (höchstens %1 Bytes): „%2…“</translation>
    </message>
</context>
<context>
    <name>ReviewKeys</name>
    <message>
        <source>next group</source>
        <translation>Nächste Gruppe</translation>
    </message>
    <message>
        <source>previous group</source>
        <translation>Vorige Gruppe</translation>
    </message>
    <message>
        <source>next / previous picture</source>
        <translation>Nächstes / voriges Bild</translation>
    </message>
    <message>
        <source>compare the next picture of the group with the left one</source>
        <translation>Das nächste Bild der Gruppe mit dem linken vergleichen</translation>
    </message>
    <message>
        <source>compare the previous picture of the group with the left one</source>
        <translation>Das vorige Bild der Gruppe mit dem linken vergleichen</translation>
    </message>
    <message>
        <source>keep this one: mark the others of the group, go to the next group</source>
        <translation>Dieses behalten: die anderen der Gruppe markieren, weiter zur nächsten Gruppe</translation>
    </message>
    <message>
        <source>keep the left picture: mark the others of the group, go to the next group</source>
        <translation>Das linke Bild behalten: die anderen der Gruppe markieren, weiter zur nächsten Gruppe</translation>
    </message>
    <message>
        <source>mark / unmark the selected pictures</source>
        <translation>Löschmarkierung der gewählten Bilder umschalten</translation>
    </message>
    <message>
        <source>mark the right picture</source>
        <translation>Das rechte Bild zum Löschen markieren</translation>
    </message>
    <message>
        <source>hold: show the right picture in the flip view</source>
        <translation>Halten: in der Wechselansicht das rechte Bild zeigen</translation>
    </message>
    <message>
        <source>flip view on / off</source>
        <translation>Wechselansicht ein / aus</translation>
    </message>
    <message>
        <source>split view on / off</source>
        <translation>Teilansicht ein / aus</translation>
    </message>
    <message>
        <source>swap the two pictures</source>
        <translation>Die beiden Bilder tauschen</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>zoom to fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>the selected pictures are not duplicates</source>
        <translation>Die gewählten Bilder sind keine Duplikate</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>delete the marked files (to the trash)</source>
        <translation>Die markierten Dateien löschen (in den Papierkorb)</translation>
    </message>
    <message>
        <source>this list of keys</source>
        <translation>Diese Liste der Tasten</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>What it does</source>
        <translation>Wirkung</translation>
    </message>
</context>
<context>
    <name>ScanRun</name>
    <message>
        <source>Zoomwell could not be found! Would you like to search for the application yourself?</source>
        <translation>Zoomwell wurde nicht gefunden! Möchten Sie selbst nach dem Programm suchen?</translation>
    </message>
    <message>
        <source>Select the ZOOMWELL.EXE :</source>
        <translation>ZOOMWELL.EXE auswählen :</translation>
    </message>
    <message>
        <source>Zoomwell Application (zoomwell)</source>
        <translation>Zoomwell-Anwendung (zoomwell)</translation>
    </message>
    <message>
        <source>No file type for scanning was selected!</source>
        <translation>Es wurde kein Dateityp zum Einlesen gewählt!</translation>
    </message>
    <message>
        <source>Select a directory which should be scanned first!</source>
        <translation>Wählen Sie zuerst ein Verzeichnis, das eingelesen werden soll!</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Paravis main form</source>
        <translation>Paravis-Hauptfenster</translation>
    </message>
    <message>
        <source>result form</source>
        <translation>Ergebnisfenster</translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation>Fehlerprotokoll</translation>
    </message>
    <message>
        <source>extended scan properties</source>
        <translation>Erweiterte Einleseoptionen</translation>
    </message>
    <message>
        <source>options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>scan statistics</source>
        <translation>Einlesestatistik</translation>
    </message>
    <message>
        <source>quality check</source>
        <translation>Qualitätsprüfung</translation>
    </message>
    <message>
        <source>starting execution</source>
        <translation>Programm wird gestartet</translation>
    </message>
</context>
<context>
    <name>TFrm_AddProgress</name>
    <message>
        <source>Thread</source>
        <translation>Thread</translation>
    </message>
    <message>
        <source>Machine</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Anzahl</translation>
    </message>
    <message>
        <source>% (MB)</source>
        <translation>% (MB)</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Lokal</translation>
    </message>
    <message>
        <source>idle</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>operation aborted</source>
        <translation>Vorgang abgebrochen</translation>
    </message>
</context>
<context>
    <name>TFrm_ScanStats</name>
    <message>
        <source>Start :</source>
        <translation>Start :</translation>
    </message>
    <message>
        <source>Stop :</source>
        <translation>Ende :</translation>
    </message>
    <message>
        <source>Duration :</source>
        <translation>Dauer :</translation>
    </message>
    <message>
        <source>files found :</source>
        <translation>Gefundene Dateien :</translation>
    </message>
    <message>
        <source>picture files :</source>
        <translation>Bilddateien :</translation>
    </message>
    <message>
        <source>failed :</source>
        <translation>Fehler :</translation>
    </message>
    <message>
        <source>new in database :</source>
        <translation>Neu in der Datenbank :</translation>
    </message>
    <message>
        <source>updated in database :</source>
        <translation>In der Datenbank aktualisiert :</translation>
    </message>
    <message>
        <source>analyzed pictures :</source>
        <translation>Analysierte Bilder :</translation>
    </message>
    <message>
        <source>amount analyzed [GB] :</source>
        <translation>Analysierte Menge [GB] :</translation>
    </message>
    <message>
        <source>analyze speed [MB/s] :</source>
        <translation>Analysetempo [MB/s] :</translation>
    </message>
    <message>
        <source>Three times the engines&apos; work counter, in GB of 1024 MB (1 MB = 1,048,576 bytes). The work counter adds up the bytes of pixel data the engines went through for each picture: 3 per pixel of the decoded picture, 6 per pixel for each automatic levels pass, 3 per pixel of every row or column tested for a border and of every scaled result. It measures the engines&apos; work, not the size of the files that were read.</source>
        <translation>Das Dreifache des Arbeitszählers der Engines, in GB zu 1024 MB (1 MB = 1.048.576 Byte). Der Arbeitszähler addiert die Bytes an Bilddaten, die die Engines für jedes Bild durchlaufen haben: 3 je Pixel des dekodierten Bildes, 6 je Pixel für jeden Durchgang der automatischen Tonwertkorrektur, 3 je Pixel jeder auf Rand geprüften Zeile oder Spalte und jedes skalierten Ergebnisses. Er misst die Arbeit der Engines, nicht die Größe der gelesenen Dateien.</translation>
    </message>
    <message>
        <source>Three times the engines&apos; work counter in MB (1,048,576 bytes), divided by the duration of the scan in seconds; 0 when the scan took no measurable time. See &quot;amount analyzed&quot; for what the counter counts.</source>
        <translation>Das Dreifache des Arbeitszählers der Engines in MB (1.048.576 Byte), geteilt durch die Dauer des Einlesens in Sekunden; 0, wenn das Einlesen keine messbare Zeit gedauert hat. Was der Zähler zählt, steht bei „Analysierte Menge“.</translation>
    </message>
    <message>
        <source>How the pictures whose engine job ended reached their engines: read from disk by the engine&apos;s computer itself (this computer&apos;s engines, and engine hosts with a path map to shared storage), or sent to the engine. A file that changed or that a host may not read is sent.</source>
        <translation>Wie die Bilder, deren Engine-Auftrag endete, zu ihren Engines kamen: vom Rechner der Engine selbst von der Platte gelesen (die Engines dieses Rechners und Engine-Hosts mit einer Pfadzuordnung auf gemeinsamen Speicher) oder an die Engine gesendet. Eine Datei, die sich geändert hat oder die ein Host nicht lesen darf, wird gesendet.</translation>
    </message>
    <message>
        <source>read by the engines :</source>
        <translation>Von den Engines gelesen :</translation>
    </message>
    <message>
        <source>sent to the engines :</source>
        <translation>An die Engines gesendet :</translation>
    </message>
</context>
<context>
    <name>paravis</name>
    <message>
        <source>The report address &quot;%1&quot; is not valid.</source>
        <translation>Die Berichtsadresse „%1“ ist ungültig.</translation>
    </message>
    <message>
        <source>Reports are sent only to https addresses, not to &quot;%1&quot;.</source>
        <translation>Berichte werden nur an https-Adressen gesendet, nicht an „%1“.</translation>
    </message>
    <message>
        <source>The following unhandled error occured during processing. You may send a detailed internal error-backtrace to the developers per internet if you want to.</source>
        <translation>Bei der Verarbeitung ist der folgende unbehandelte Fehler aufgetreten. Wenn Sie möchten, können Sie den Entwicklern einen ausführlichen internen Fehler-Backtrace über das Internet senden.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>An internal error occurred:
%1

Details: &quot;%2&quot;</source>
        <translation>Ein interner Fehler ist aufgetreten:
%1

Details: „%2“</translation>
    </message>
</context>
<context>
    <name>paravis::EngineHostTest</name>
    <message>
        <source>reads files: no: pictures are uploaded</source>
        <translation>liest Dateien: nein: die Bilder werden hochgeladen</translation>
    </message>
    <message>
        <source>reads files: yes, but without a path map: pictures are uploaded</source>
        <translation>liest Dateien: ja, aber ohne Pfadzuordnung: die Bilder werden hochgeladen</translation>
    </message>
    <message>
        <source>reads files: yes</source>
        <translation>liest Dateien: ja</translation>
    </message>
    <message>
        <source>reads files: yes (below %1)</source>
        <translation>liest Dateien: ja (unterhalb von %1)</translation>
    </message>
    <message>
        <source>reads files: yes, but not through its path map (%1): pictures are uploaded</source>
        <translation>liest Dateien: ja, aber nicht über seine Pfadzuordnung (%1): die Bilder werden hochgeladen</translation>
    </message>
    <message>
        <source>reads files: yes (below %1, not tried: no file found there)</source>
        <translation>liest Dateien: ja (unterhalb von %1, nicht versucht: dort keine Datei gefunden)</translation>
    </message>
</context>
<context>
    <name>paravis::Language</name>
    <message>
        <source>Switch translation to English</source>
        <translation>Oberfläche auf Englisch umschalten</translation>
    </message>
    <message>
        <source>Switch translation to French</source>
        <translation>Oberfläche auf Französisch umschalten</translation>
    </message>
    <message>
        <source>Switch translation to German</source>
        <translation>Oberfläche auf Deutsch umschalten</translation>
    </message>
    <message>
        <source>System Default</source>
        <translation>Systemsprache</translation>
    </message>
    <message>
        <source>automatically detect systems language</source>
        <translation>die Sprache des Systems automatisch verwenden</translation>
    </message>
    <message>
        <source>Translation file %1 not found, so default language was loaded!</source>
        <translation>Übersetzungsdatei %1 nicht gefunden, daher wurde die Standardsprache geladen!</translation>
    </message>
</context>
<context>
    <name>paravis::TFra_Search</name>
    <message>
        <source>no tolerance</source>
        <translation>Keine Toleranz</translation>
    </message>
    <message>
        <source>small tolerance</source>
        <translation>Geringe Toleranz</translation>
    </message>
    <message>
        <source>normal tolerance</source>
        <translation>Normale Toleranz</translation>
    </message>
    <message>
        <source>higher tolerance</source>
        <translation>Höhere Toleranz</translation>
    </message>
    <message>
        <source>generally high tolerance</source>
        <translation>Allgemein hohe Toleranz</translation>
    </message>
    <message>
        <source>high disturbance tolerance</source>
        <translation>Hohe Störtoleranz</translation>
    </message>
    <message>
        <source>extremely high color tolerance</source>
        <translation>Extrem hohe Farbtoleranz</translation>
    </message>
    <message>
        <source>extremely high disturbance tolerance</source>
        <translation>Extrem hohe Störtoleranz</translation>
    </message>
    <message>
        <source>user defined</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>user defined tolerance setting</source>
        <translation>Benutzerdefinierte Toleranzeinstellung</translation>
    </message>
    <message>
        <source>applies the tolerance setting</source>
        <translation>wendet die Toleranzeinstellung an</translation>
    </message>
    <message>
        <source>include subdirectories</source>
        <translation>Unterverzeichnisse einbeziehen</translation>
    </message>
    <message>
        <source>also include subdirectories in search</source>
        <translation>bezieht auch die Unterverzeichnisse in die Suche ein</translation>
    </message>
    <message>
        <source>exclusive search</source>
        <translation>Exklusive Suche</translation>
    </message>
    <message>
        <source>don&apos;t compare pictures in &quot;inbound&quot;-folder(s) with each other</source>
        <translation>Bilder im Eingangsverzeichnis nicht untereinander vergleichen</translation>
    </message>
    <message>
        <source>only compare pictures which have the same dimensions</source>
        <translation>Nur Bilder mit gleichen Abmessungen vergleichen</translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation>Toleranz</translation>
    </message>
    <message>
        <source>Color tolerance :</source>
        <translation>Farbtoleranz :</translation>
    </message>
    <message>
        <source>Disturbance tolerance :</source>
        <translation>Störtoleranz :</translation>
    </message>
    <message>
        <source>Trash threshold :</source>
        <translation>Ausschussschwelle :</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensität</translation>
    </message>
    <message>
        <source>scales colour and disturbance tolerance together</source>
        <translation>skaliert Farb- und Störtoleranz gemeinsam</translation>
    </message>
    <message>
        <source>the largest summed difference two similar pictures may have</source>
        <translation>die größte Summe der Unterschiede, die zwei ähnliche Bilder haben dürfen</translation>
    </message>
    <message>
        <source>Inbound directory</source>
        <translation>Eingangsverzeichnis</translation>
    </message>
    <message>
        <source>only compare following &quot;inbound directory&quot; with the complete database :</source>
        <translation>Nur folgendes „Eingangsverzeichnis“ mit der gesamten Datenbank vergleichen :</translation>
    </message>
    <message>
        <source>direct file compare (CRC compare)</source>
        <translation>Direkter Dateivergleich (CRC-Vergleich)</translation>
    </message>
    <message>
        <source>also find turned and mirrored copies</source>
        <translation>Auch gedrehte und gespiegelte Kopien finden</translation>
    </message>
    <message>
        <source>compares every picture also turned by 90, 180 and 270 degrees and mirrored</source>
        <translation>vergleicht jedes Bild auch um 90, 180 und 270 Grad gedreht und gespiegelt</translation>
    </message>
    <message>
        <source>ignore colours</source>
        <translation>Farben nicht beachten</translation>
    </message>
    <message>
        <source>compares the brightness only, so that greyscale and tinted copies are found</source>
        <translation>vergleicht nur die Helligkeit, sodass auch Graustufen- und eingefärbte Kopien gefunden werden</translation>
    </message>
    <message>
        <source>Reference folders (never marked, never deleted)</source>
        <translation>Referenzordner (nie markiert, nie gelöscht)</translation>
    </message>
    <message>
        <source>add a reference folder</source>
        <translation>einen Referenzordner hinzufügen</translation>
    </message>
    <message>
        <source>remove the selected reference folders</source>
        <translation>die gewählten Referenzordner entfernen</translation>
    </message>
    <message>
        <source>Add a reference folder</source>
        <translation>Referenzordner hinzufügen</translation>
    </message>
    <message>
        <source>search up to:</source>
        <translation>suchen bis:</translation>
    </message>
    <message>
        <source>the chosen tolerance only</source>
        <translation>nur die gewählte Toleranz</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_AddProgress</name>
    <message>
        <source>Scan progress</source>
        <translation>Einlesefortschritt</translation>
    </message>
    <message>
        <source>Scanned :</source>
        <translation>Durchsucht :</translation>
    </message>
    <message>
        <source>Queued :</source>
        <translation>Eingereiht :</translation>
    </message>
    <message>
        <source>Processed :</source>
        <translation>Verarbeitet :</translation>
    </message>
    <message>
        <source>Stack :</source>
        <translation>Wartend :</translation>
    </message>
    <message>
        <source>%1 files handled, %2 found so far; still looking for files</source>
        <translation>%1 Dateien verarbeitet, bisher %2 gefunden; die Suche nach Dateien läuft noch</translation>
    </message>
    <message>
        <source>stopped: %1 of %2 files handled</source>
        <translation>angehalten: %1 von %2 Dateien verarbeitet</translation>
    </message>
    <message>
        <source>%1 of %2 files</source>
        <translation>%1 von %2 Dateien</translation>
    </message>
    <message>
        <source>remaining time: %1</source>
        <translation>Restzeit: %1</translation>
    </message>
    <message>
        <source>less than a minute</source>
        <translation>weniger als eine Minute</translation>
    </message>
    <message>
        <source>about %1 min</source>
        <translation>etwa %1 Min.</translation>
    </message>
    <message>
        <source>about %1 h %2 min</source>
        <translation>etwa %1 Std. %2 Min.</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_ESP</name>
    <message>
        <source>Extended Scan Properties</source>
        <translation>Erweiterte Einleseoptionen</translation>
    </message>
    <message>
        <source>use extended scan properties</source>
        <translation>Erweiterte Einleseoptionen verwenden</translation>
    </message>
    <message>
        <source>Imagesize</source>
        <translation>Bildgröße</translation>
    </message>
    <message>
        <source>This setting enables you to skip too small pictures, e.g. Thumbnails, which should not be compared and therefore don&apos;t have to be scanned and analyzed.</source>
        <translation>Mit dieser Einstellung können Sie zu kleine Bilder überspringen, z. B. Vorschaubilder, die nicht verglichen werden sollen und daher nicht eingelesen und analysiert werden müssen.</translation>
    </message>
    <message>
        <source>Width  [ x ] :</source>
        <translation>Breite  [ x ] :</translation>
    </message>
    <message>
        <source>Pixel</source>
        <translation>Pixel</translation>
    </message>
    <message>
        <source>Height  [ y ] :</source>
        <translation>Höhe  [ y ] :</translation>
    </message>
    <message>
        <source>Total :</source>
        <translation>Gesamt :</translation>
    </message>
    <message>
        <source>Pictures must have the minimum width AND minimum height to be scanned.</source>
        <translation>Bilder müssen die Mindestbreite UND die Mindesthöhe haben, um eingelesen zu werden.</translation>
    </message>
    <message>
        <source>Pictures must consist at least of the entered number of pixels.</source>
        <translation>Bilder müssen mindestens aus der eingegebenen Anzahl Pixel bestehen.</translation>
    </message>
    <message>
        <source>Apply settings on current database</source>
        <translation>Einstellungen auf die aktuelle Datenbank anwenden</translation>
    </message>
    <message>
        <source>when you click apply, all images which don&apos;t meet the new settings are removed from the database</source>
        <translation>beim Klick auf „Übernehmen“ werden alle Bilder aus der Datenbank entfernt, die die neuen Einstellungen nicht erfüllen</translation>
    </message>
    <message>
        <source>apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Fehler</name>
    <message>
        <source>error protocol</source>
        <translation>Fehlerprotokoll</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>send errors to developers...</source>
        <translation>Fehler an Entwickler senden...</translation>
    </message>
    <message>
        <source>This will sequentially popup %1 error message windows, each giving you the opportunity to send a detailed error report to the developers of Paravis per internet.</source>
        <translation>Es werden nacheinander %1 Fehlermeldungsfenster geöffnet; in jedem können Sie den Entwicklern von Paravis einen ausführlichen Fehlerbericht über das Internet senden.</translation>
    </message>
    <message>
        <source>Do you really want to proceed with this operation?</source>
        <translation>Möchten Sie diesen Vorgang wirklich fortsetzen?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Main</name>
    <message>
        <source>open database</source>
        <translation>Datenbank öffnen</translation>
    </message>
    <message>
        <source>opens an existing or a new database</source>
        <translation>öffnet eine vorhandene oder eine neue Datenbank</translation>
    </message>
    <message>
        <source>create new database</source>
        <translation>Neue Datenbank anlegen</translation>
    </message>
    <message>
        <source>creates a new Database</source>
        <translation>legt eine neue Datenbank an</translation>
    </message>
    <message>
        <source>close database</source>
        <translation>Datenbank schließen</translation>
    </message>
    <message>
        <source>closes the active database</source>
        <translation>schließt die aktive Datenbank</translation>
    </message>
    <message>
        <source>use orphans</source>
        <translation>Verwaiste nutzen</translation>
    </message>
    <message>
        <source>makes orphans visible for the search process</source>
        <translation>macht verwaiste Einträge für die Suche sichtbar</translation>
    </message>
    <message>
        <source>stop process</source>
        <translation>Vorgang abbrechen</translation>
    </message>
    <message>
        <source>stops the current process as fast as possible</source>
        <translation>bricht den laufenden Vorgang schnellstmöglich ab</translation>
    </message>
    <message>
        <source>scan pictures</source>
        <translation>Bilder einlesen</translation>
    </message>
    <message>
        <source>scans the selected directories for new or changed pictures.</source>
        <translation>liest neue oder geänderte Bilder aus den gewählten Verzeichnissen ein.</translation>
    </message>
    <message>
        <source>select directory</source>
        <translation>Verzeichnis wählen</translation>
    </message>
    <message>
        <source>selects the directory which should be scanned for files</source>
        <translation>wählt das Verzeichnis, das eingelesen werden soll</translation>
    </message>
    <message>
        <source>use extended scan properties</source>
        <translation>Erweiterte Einleseoptionen verwenden</translation>
    </message>
    <message>
        <source>uses extended scan properties for the scan process</source>
        <translation>verwendet beim Einlesen die erweiterten Einleseoptionen</translation>
    </message>
    <message>
        <source>setup extended scan properties</source>
        <translation>Erweiterte Einleseoptionen einrichten</translation>
    </message>
    <message>
        <source>displays the setup dialog for extended scan properties</source>
        <translation>zeigt den Dialog für die erweiterten Einleseoptionen</translation>
    </message>
    <message>
        <source>database overview</source>
        <translation>Datenbankübersicht</translation>
    </message>
    <message>
        <source>displays an overview of all files in the database</source>
        <translation>zeigt eine Übersicht aller Dateien in der Datenbank</translation>
    </message>
    <message>
        <source>search duplicates</source>
        <translation>Duplikate suchen</translation>
    </message>
    <message>
        <source>starts the search process for duplicates</source>
        <translation>startet die Suche nach Duplikaten</translation>
    </message>
    <message>
        <source>Reorganization</source>
        <translation>Reorganisation</translation>
    </message>
    <message>
        <source>removes orphaned files from the database</source>
        <translation>entfernt verwaiste Einträge aus der Datenbank</translation>
    </message>
    <message>
        <source>link database</source>
        <translation>Datenbank verknüpfen</translation>
    </message>
    <message>
        <source>links an additional database</source>
        <translation>verknüpft eine weitere Datenbank</translation>
    </message>
    <message>
        <source>save combination</source>
        <translation>Kombination speichern</translation>
    </message>
    <message>
        <source>saves the database combination</source>
        <translation>speichert die Datenbankkombination</translation>
    </message>
    <message>
        <source>deselect all</source>
        <translation>Alle abwählen</translation>
    </message>
    <message>
        <source>clear all selections</source>
        <translation>hebt die gesamte Auswahl auf</translation>
    </message>
    <message>
        <source>select subdirectories</source>
        <translation>Unterverzeichnisse wählen</translation>
    </message>
    <message>
        <source>selects all subdirectories of the selected one</source>
        <translation>wählt alle Unterverzeichnisse des gewählten Verzeichnisses</translation>
    </message>
    <message>
        <source>invert selection</source>
        <translation>Auswahl umkehren</translation>
    </message>
    <message>
        <source>toggles the selection for each directory</source>
        <translation>kehrt die Auswahl für jedes Verzeichnis um</translation>
    </message>
    <message>
        <source>remove directories</source>
        <translation>Verzeichnisse entfernen</translation>
    </message>
    <message>
        <source>remove selected directories from database</source>
        <translation>entfernt die gewählten Verzeichnisse aus der Datenbank</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>program options and engine hosts</source>
        <translation>Programmoptionen und Engine-Rechner</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>exits the program</source>
        <translation>beendet das Programm</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Handbuch</translation>
    </message>
    <message>
        <source>opens the documentation</source>
        <translation>öffnet die Dokumentation</translation>
    </message>
    <message>
        <source>1. open database</source>
        <translation>1. Datenbank öffnen</translation>
    </message>
    <message>
        <source>2. scan pictures</source>
        <translation>2. Bilder einlesen</translation>
    </message>
    <message>
        <source>3. find duplicates</source>
        <translation>3. Duplikate finden</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>GIF</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>xMF</source>
        <translation>xMF</translation>
    </message>
    <message>
        <source>Icon</source>
        <translation>Icon</translation>
    </message>
    <message>
        <source>TGA</source>
        <translation>TGA</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
    <message>
        <source>PCD</source>
        <translation>PCD</translation>
    </message>
    <message>
        <source>PSD</source>
        <translation>PSD</translation>
    </message>
    <message>
        <source>PSP</source>
        <translation>PSP</translation>
    </message>
    <message>
        <source>PCX</source>
        <translation>PCX</translation>
    </message>
    <message>
        <source>PPM</source>
        <translation>PPM</translation>
    </message>
    <message>
        <source>JPEG2000</source>
        <translation>JPEG2000</translation>
    </message>
    <message>
        <source>{none}</source>
        <translation>{keine}</translation>
    </message>
    <message>
        <source>Paravis</source>
        <translation>Paravis</translation>
    </message>
    <message>
        <source>recognize %1 files</source>
        <translation>%1-Dateien erkennen</translation>
    </message>
    <message>
        <source>Open an existing picture database, or create a new one. A database holds one record with a small colour fingerprint for every picture that was scanned into it.</source>
        <translation>Öffnen Sie eine vorhandene Bilddatenbank oder legen Sie eine neue an. Eine Datenbank enthält für jedes eingelesene Bild einen Eintrag mit einem kleinen farbigen Fingerabdruck.</translation>
    </message>
    <message>
        <source>Database :</source>
        <translation>Datenbank :</translation>
    </message>
    <message>
        <source>! Database is opened in Read-Only Mode !</source>
        <translation>! Datenbank ist schreibgeschützt geöffnet !</translation>
    </message>
    <message>
        <source>Orphans are records whose picture file was not found when the database was opened. &quot;use orphans&quot; makes them visible for the search again.</source>
        <translation>Verwaiste Einträge sind Einträge, deren Bilddatei beim Öffnen der Datenbank nicht gefunden wurde. „Verwaiste nutzen“ macht sie für die Suche wieder sichtbar.</translation>
    </message>
    <message>
        <source>Scan a folder for new or changed pictures. Unchanged pictures are skipped, so a second scan of the same folder is quick.</source>
        <translation>Lesen Sie neue oder geänderte Bilder aus einem Verzeichnis ein. Unveränderte Bilder werden übersprungen, daher geht ein erneutes Einlesen desselben Verzeichnisses schnell.</translation>
    </message>
    <message>
        <source> Directories </source>
        <translation> Verzeichnisse </translation>
    </message>
    <message>
        <source>only scan pictures in this directory :</source>
        <translation>Nur Bilder in diesem Verzeichnis einlesen :</translation>
    </message>
    <message>
        <source>scan directories already included in the database for new pictures</source>
        <translation>In der Datenbank enthaltene Verzeichnisse nach neuen Bildern durchsuchen</translation>
    </message>
    <message>
        <source>process subdirectories</source>
        <translation>Unterverzeichnisse einbeziehen</translation>
    </message>
    <message>
        <source> Picture types </source>
        <translation> Bildtypen </translation>
    </message>
    <message>
        <source>Set the tolerances and search the database for similar pictures. The result window shows them in groups: look at them, mark the inferior copies and delete them.</source>
        <translation>Stellen Sie die Toleranzen ein und durchsuchen Sie die Datenbank nach ähnlichen Bildern. Das Ergebnisfenster zeigt sie in Gruppen: Sehen Sie sie an, markieren Sie die schlechteren Kopien und löschen Sie sie.</translation>
    </message>
    <message>
        <source> Database overview </source>
        <translation> Datenbankübersicht </translation>
    </message>
    <message>
        <source>Shows every picture of the database in one list.</source>
        <translation>Zeigt alle Bilder der Datenbank in einer Liste.</translation>
    </message>
    <message>
        <source> Link database </source>
        <translation> Datenbank verknüpfen </translation>
    </message>
    <message>
        <source>Adds the pictures of a further database to the open one, so that both are searched together. The combination is read-only.</source>
        <translation>Fügt die Bilder einer weiteren Datenbank zur geöffneten hinzu, sodass beide gemeinsam durchsucht werden. Die Kombination ist schreibgeschützt.</translation>
    </message>
    <message>
        <source> Save combination </source>
        <translation> Kombination speichern </translation>
    </message>
    <message>
        <source>Saves the list of linked databases as a combination file, which opens them all together next time.</source>
        <translation>Speichert die Liste der verknüpften Datenbanken als Kombinationsdatei, mit der sie beim nächsten Mal alle zusammen geöffnet werden.</translation>
    </message>
    <message>
        <source> Reorganization </source>
        <translation> Reorganisation </translation>
    </message>
    <message>
        <source>Removes the records of pictures that no longer exist and rewrites the database file in path order.</source>
        <translation>Entfernt die Einträge nicht mehr vorhandener Bilder und schreibt die Datenbankdatei nach Pfaden geordnet neu.</translation>
    </message>
    <message>
        <source> Remove directories </source>
        <translation> Verzeichnisse entfernen </translation>
    </message>
    <message>
        <source>Tick the directories whose records should be removed from the database. Their subdirectories stay unless they are ticked too.</source>
        <translation>Haken Sie die Verzeichnisse an, deren Einträge aus der Datenbank entfernt werden sollen. Ihre Unterverzeichnisse bleiben erhalten, sofern sie nicht ebenfalls angehakt sind.</translation>
    </message>
    <message>
        <source>Please enter password to restore the application:</source>
        <translation>Bitte geben Sie das Kennwort ein, um die Anwendung wiederherzustellen:</translation>
    </message>
    <message>
        <source>unlock</source>
        <translation>Entsperren</translation>
    </message>
    <message>
        <source>Statistic</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Steps</source>
        <translation>Schritte</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>picture types</source>
        <translation>Bildtypen</translation>
    </message>
    <message>
        <source>apply extended scan properties</source>
        <translation>Erweiterte Einleseoptionen anwenden</translation>
    </message>
    <message>
        <source>{Combination}</source>
        <translation>{Kombination}</translation>
    </message>
    <message>
        <source>Could not load Database! (%1)</source>
        <translation>Die Datenbank konnte nicht geladen werden! (%1)</translation>
    </message>
    <message>
        <source>Select Paravis database :</source>
        <translation>Paravis-Datenbank wählen :</translation>
    </message>
    <message>
        <source>Paravis database (*.pvi *.PVI *.mpv *.MPV)</source>
        <translation>Paravis-Datenbank (*.pvi *.PVI *.mpv *.MPV)</translation>
    </message>
    <message>
        <source>%1 orphans have been unlocked.</source>
        <translation>%1 verwaiste Einträge wurden freigegeben.</translation>
    </message>
    <message>
        <source>Select a directory which should be scanned first!</source>
        <translation>Wählen Sie zuerst ein Verzeichnis, das eingelesen werden soll!</translation>
    </message>
    <message>
        <source>Enter the directory which should be scanned first!</source>
        <translation>Geben Sie zuerst das Verzeichnis ein, das eingelesen werden soll!</translation>
    </message>
    <message>
        <source>Select directory which should be scanned :</source>
        <translation>Verzeichnis zum Einlesen wählen :</translation>
    </message>
    <message>
        <source>The database will be reorganized after this process!</source>
        <translation>Die Datenbank wird nach diesem Vorgang reorganisiert!</translation>
    </message>
    <message>
        <source>Do you want to continue?</source>
        <translation>Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>The database cannot be reorganized because its opened in read-only mode.</source>
        <translation>Die Datenbank kann nicht reorganisiert werden, da sie schreibgeschützt geöffnet ist.</translation>
    </message>
    <message>
        <source>Select Paravis database which should be linked :</source>
        <translation>Zu verknüpfende Paravis-Datenbank wählen :</translation>
    </message>
    <message>
        <source>Paravis database combination (*.mpv *.MPV)</source>
        <translation>Paravis-Datenbankkombination (*.mpv *.MPV)</translation>
    </message>
    <message>
        <source>There is no directory selected in the list above!</source>
        <translation>In der Liste oben ist kein Verzeichnis ausgewählt!</translation>
    </message>
    <message>
        <source>Following paths will be deleted from the database: &quot;%1&quot;.</source>
        <translation>Folgende Pfade werden aus der Datenbank entfernt: „%1“.</translation>
    </message>
    <message>
        <source>Select all sub paths starting with following base path:</source>
        <translation>Alle Unterpfade wählen, die mit folgendem Basispfad beginnen:</translation>
    </message>
    <message>
        <source>Protection</source>
        <translation>Schutz</translation>
    </message>
    <message>
        <source>Please enter a password which will be required to restore the application:</source>
        <translation>Bitte geben Sie ein Kennwort ein, das zum Wiederherstellen der Anwendung verlangt wird:</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP</translation>
    </message>
    <message>
        <source>HEIF/HEIC</source>
        <translation>HEIF/HEIC</translation>
    </message>
    <message>
        <source>AVIF</source>
        <translation>AVIF</translation>
    </message>
    <message>
        <source>JPEG XL</source>
        <translation>JPEG XL</translation>
    </message>
    <message>
        <source>Camera RAW</source>
        <translation>Kamera-RAW</translation>
    </message>
    <message>
        <source>Another program is adding pictures to the database.</source>
        <translation>Ein anderes Programm fügt gerade Bilder zur Datenbank hinzu.</translation>
    </message>
    <message>
        <source>Do you want to end its addition mode now?</source>
        <translation>Möchten Sie seinen Hinzufügemodus jetzt beenden?</translation>
    </message>
    <message>
        <source>Database entries :</source>
        <translation>Datenbankeinträge :</translation>
    </message>
    <message>
        <source>Database size :</source>
        <translation>Datenbankgröße :</translation>
    </message>
    <message>
        <source>size of all indexed files :</source>
        <translation>Größe aller erfassten Dateien :</translation>
    </message>
    <message>
        <source>orphans count :</source>
        <translation>Anzahl verwaister Einträge :</translation>
    </message>
    <message>
        <source>orphans size :</source>
        <translation>Größe verwaister Einträge :</translation>
    </message>
    <message>
        <source>Creation Time :</source>
        <translation>Erstellt :</translation>
    </message>
    <message>
        <source>Last Access Time :</source>
        <translation>Letzter Zugriff :</translation>
    </message>
    <message>
        <source>Last Write Time :</source>
        <translation>Zuletzt geschrieben :</translation>
    </message>
    <message>
        <source>fast scan</source>
        <translation>Schnelles Einlesen</translation>
    </message>
    <message>
        <source>makes the thumbs from a reduced decode of the pictures: several times faster, the thumbs differ slightly</source>
        <translation>erzeugt die Miniaturen aus einer verkleinerten Dekodierung der Bilder: mehrfach schneller, die Miniaturen weichen leicht ab</translation>
    </message>
    <message>
        <source>Damaged databases were opened read-only; paravis-cli repair recovers their records:</source>
        <translation>Beschädigte Datenbanken wurden schreibgeschützt geöffnet; paravis-cli repair stellt ihre Einträge wieder her:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is damaged: the record at byte %2 does not parse, and %3 bytes follow it.</source>
        <translation>„%1“ ist beschädigt: Der Eintrag bei Byte %2 ist nicht lesbar, und %3 Bytes folgen ihm.</translation>
    </message>
    <message>
        <source>Repair it now? Yes writes the database anew with every record that can be recovered, keeps the damaged file as &quot;%1.damaged&quot; and opens the repaired database. No opens it read-only and leaves it as it is.</source>
        <translation>Jetzt reparieren? Ja schreibt die Datenbank mit jedem Eintrag neu, der sich wiederherstellen lässt, behält die beschädigte Datei als „%1.damaged“ und öffnet die reparierte Datenbank. Nein öffnet sie schreibgeschützt und lässt sie, wie sie ist.</translation>
    </message>
    <message>
        <source>Could not repair the database! (%1)</source>
        <translation>Die Datenbank konnte nicht repariert werden! (%1)</translation>
    </message>
    <message>
        <source>%1 records recovered, %2 damaged byte ranges skipped. The damaged file is kept as &quot;%3&quot;.</source>
        <translation>%1 Einträge wiederhergestellt, %2 beschädigte Bytebereiche übersprungen. Die beschädigte Datei bleibt als „%3“ erhalten.</translation>
    </message>
    <message>
        <source>A database ended inside a record: the program or the computer stopped while it was written.</source>
        <translation>Eine Datenbank endet mitten in einem Eintrag: Das Programm oder der Computer hielt an, während sie geschrieben wurde.</translation>
    </message>
    <message>
        <source>Recent databases</source>
        <translation>Zuletzt geöffnete Datenbanken</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>Liste leeren</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no longer there; it has been taken off the list of recent databases.</source>
        <translation>„%1“ ist nicht mehr vorhanden; die Datei wurde aus der Liste der zuletzt geöffneten Datenbanken entfernt.</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: its incomplete last record (%2 bytes) was cut off and kept in &quot;%3&quot;.</source>
        <translation>„%1“: Ihr unvollständiger letzter Eintrag (%2 Bytes) wurde abgeschnitten und in „%3“ aufbewahrt.</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: its incomplete last record (%2 bytes) is left out; the database is open read-only, so the file stays as it is.</source>
        <translation>„%1“: Ihr unvollständiger letzter Eintrag (%2 Bytes) wird ausgelassen; die Datenbank ist schreibgeschützt geöffnet, daher bleibt die Datei, wie sie ist.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Sorting...</source>
        <translation>Sortieren...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Wird gelöscht...</translation>
    </message>
    <message>
        <source>Saving...</source>
        <translation>Wird gespeichert...</translation>
    </message>
    <message>
        <source>Combining...</source>
        <translation>Wird kombiniert...</translation>
    </message>
    <message>
        <source>Scanning...</source>
        <translation>Wird eingelesen...</translation>
    </message>
    <message>
        <source>CRC check...</source>
        <translation>CRC-Prüfung...</translation>
    </message>
    <message>
        <source>Moving...</source>
        <translation>Wird verschoben...</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>Wird kopiert...</translation>
    </message>
    <message>
        <source>Reading headers...</source>
        <translation>Bildköpfe werden gelesen...</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Options</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>adds an additional DCOM-Zoomwell-Server (select)</source>
        <translation>fügt einen weiteren DCOM-Zoomwell-Server hinzu (Auswahl)</translation>
    </message>
    <message>
        <source>add manually</source>
        <translation>Manuell hinzufügen</translation>
    </message>
    <message>
        <source>remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>more Threads</source>
        <translation>Mehr Threads</translation>
    </message>
    <message>
        <source>fewer Threads</source>
        <translation>Weniger Threads</translation>
    </message>
    <message>
        <source>test</source>
        <translation>Testen</translation>
    </message>
    <message>
        <source>apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>move faulty picture files into the following directory</source>
        <translation>Fehlerhafte Bilddateien in folgendes Verzeichnis verschieben</translation>
    </message>
    <message>
        <source>ask for password when minimizing or restoring the application</source>
        <translation>Beim Minimieren oder Wiederherstellen der Anwendung nach dem Kennwort fragen</translation>
    </message>
    <message>
        <source>Miscellaneous</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <source>Threads</source>
        <translation>Threads</translation>
    </message>
    <message>
        <source>Select the directory to which faulty images should be moved to:</source>
        <translation>Verzeichnis wählen, in das fehlerhafte Bilder verschoben werden sollen:</translation>
    </message>
    <message>
        <source> Filing </source>
        <translation> Ablage </translation>
    </message>
    <message>
        <source>moves undecodable imagefiles to the specified directory</source>
        <translation>verschiebt nicht lesbare Bilddateien in das angegebene Verzeichnis</translation>
    </message>
    <message>
        <source> Protection </source>
        <translation> Schutz </translation>
    </message>
    <message>
        <source> Memory Management </source>
        <translation> Speicherverwaltung </translation>
    </message>
    <message>
        <source>slower</source>
        <translation>langsamer</translation>
    </message>
    <message>
        <source>less consuming</source>
        <translation>weniger Speicher</translation>
    </message>
    <message>
        <source>faster</source>
        <translation>schneller</translation>
    </message>
    <message>
        <source>more consuming</source>
        <translation>mehr Speicher</translation>
    </message>
    <message>
        <source>changes to this value take effect when a new db is loaded (requires unload of current db)</source>
        <translation>Änderungen dieses Werts wirken erst beim Laden einer Datenbank (die aktuelle Datenbank muss dazu geschlossen werden)</translation>
    </message>
    <message>
        <source>Machine</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Machines :</source>
        <translation>Rechner :</translation>
    </message>
    <message>
        <source>Threads :</source>
        <translation>Threads :</translation>
    </message>
    <message>
        <source>Speed :</source>
        <translation>Takt :</translation>
    </message>
    <message>
        <source>RAM :</source>
        <translation>RAM :</translation>
    </message>
    <message>
        <source>Token file:</source>
        <translation>Token-Datei:</translation>
    </message>
    <message>
        <source>CA file:</source>
        <translation>CA-Datei:</translation>
    </message>
    <message>
        <source>Define Zoomwell-Server</source>
        <translation>Zoomwell-Server festlegen</translation>
    </message>
    <message>
        <source>Enter machinename or IP address :</source>
        <translation>Rechnername oder IP-Adresse eingeben :</translation>
    </message>
    <message>
        <source>GHz</source>
        <translation>GHz</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>Path map</source>
        <translation>Pfadzuordnung</translation>
    </message>
    <message>
        <source>For an engine host that sees this computer&apos;s pictures on shared storage: LOCAL:REMOTE, the folder here and the same folder on the host (which must allow it with --allow-read). The host reads the pictures below it itself instead of receiving them. Double-click it or press F2 to edit.</source>
        <translation>Für einen Engine-Host, der die Bilder dieses Rechners auf gemeinsamem Speicher sieht: LOKAL:ENTFERNT, der Ordner hier und derselbe Ordner auf dem Host (der ihn mit --allow-read erlauben muss). Der Host liest die Bilder darunter selbst, statt sie zu empfangen. Zum Bearbeiten doppelklicken oder F2 drücken.</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Result</name>
    <message>
        <source>grouped</source>
        <translation>Gruppiert</translation>
    </message>
    <message>
        <source>compresses the groups</source>
        <translation>fasst die Gruppen zusammen</translation>
    </message>
    <message>
        <source>quality check</source>
        <translation>Qualitätsprüfung</translation>
    </message>
    <message>
        <source>deselect</source>
        <translation>Abwählen</translation>
    </message>
    <message>
        <source>deselects all files which are marked for deletetion</source>
        <translation>hebt die Löschmarkierung aller Dateien auf</translation>
    </message>
    <message>
        <source>overkill</source>
        <translation>Kahlschlag</translation>
    </message>
    <message>
        <source>marks all files, except the first one per group, to be deleted</source>
        <translation>markiert alle Dateien außer der ersten jeder Gruppe zum Löschen</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>all marked files will be deleted</source>
        <translation>alle markierten Dateien werden gelöscht</translation>
    </message>
    <message>
        <source>delete permanently...</source>
        <translation>Endgültig löschen...</translation>
    </message>
    <message>
        <source>all marked files will be deleted for good, not moved to the trash</source>
        <translation>alle markierten Dateien werden endgültig gelöscht, nicht in den Papierkorb verschoben</translation>
    </message>
    <message>
        <source>move...</source>
        <translation>Verschieben...</translation>
    </message>
    <message>
        <source>all marked files will be moved to a directory of your choice</source>
        <translation>alle markierten Dateien werden in ein Verzeichnis Ihrer Wahl verschoben</translation>
    </message>
    <message>
        <source>copy...</source>
        <translation>Kopieren...</translation>
    </message>
    <message>
        <source>all marked files will be copied to a directory of your choice</source>
        <translation>alle markierten Dateien werden in ein Verzeichnis Ihrer Wahl kopiert</translation>
    </message>
    <message>
        <source>remove selected file from crc blacklist</source>
        <translation>Gewählte Datei aus der CRC-Sperrliste entfernen</translation>
    </message>
    <message>
        <source>removes this entry from the crc blacklist</source>
        <translation>entfernt diesen Eintrag aus der CRC-Sperrliste</translation>
    </message>
    <message>
        <source>toggle &quot;to delete&quot;-status</source>
        <translation>Löschmarkierung umschalten</translation>
    </message>
    <message>
        <source>marks the selected file(s) to be deleted</source>
        <translation>markiert die gewählte(n) Datei(en) zum Löschen</translation>
    </message>
    <message>
        <source>remove group from list</source>
        <translation>Gruppe aus der Liste entfernen</translation>
    </message>
    <message>
        <source>export result to file</source>
        <translation>Ergebnis in Datei exportieren</translation>
    </message>
    <message>
        <source>select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>hide picture</source>
        <translation>Bild ausblenden</translation>
    </message>
    <message>
        <source>hides the displayed picture</source>
        <translation>blendet das angezeigte Bild aus</translation>
    </message>
    <message>
        <source>display JPEG&apos;s in full size</source>
        <translation>JPEGs in voller Größe anzeigen</translation>
    </message>
    <message>
        <source>display JPEG&apos;s in half size</source>
        <translation>JPEGs in halber Größe anzeigen</translation>
    </message>
    <message>
        <source>display JPEG&apos;s in quarter size</source>
        <translation>JPEGs in Viertelgröße anzeigen</translation>
    </message>
    <message>
        <source>display JPEG&apos;s in eighth size</source>
        <translation>JPEGs in Achtelgröße anzeigen</translation>
    </message>
    <message>
        <source>zoom on mousewheel scroll</source>
        <translation>Mit dem Mausrad zoomen</translation>
    </message>
    <message>
        <source>Auto Leveling</source>
        <translation>Auto-Tonwerte</translation>
    </message>
    <message>
        <source>automatic color balance</source>
        <translation>automatische Tonwertkorrektur</translation>
    </message>
    <message>
        <source>save picture</source>
        <translation>Bild speichern</translation>
    </message>
    <message>
        <source>saves the picture as JPEG</source>
        <translation>speichert das Bild als JPEG</translation>
    </message>
    <message>
        <source>open with default application</source>
        <translation>Mit Standardanwendung öffnen</translation>
    </message>
    <message>
        <source>minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>minimizes the program</source>
        <translation>minimiert das Programm</translation>
    </message>
    <message>
        <source>stop process</source>
        <translation>Vorgang abbrechen</translation>
    </message>
    <message>
        <source>stops the current process</source>
        <translation>bricht den laufenden Vorgang ab</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>closes the window and cancels the current process if there is one</source>
        <translation>schließt das Fenster und bricht einen laufenden Vorgang ab</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Leerlauf</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>Niedriger</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Higher</source>
        <translation>Höher</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>thumb size</source>
        <translation>Miniaturgröße</translation>
    </message>
    <message>
        <source> Sort by </source>
        <translation> Sortieren nach </translation>
    </message>
    <message>
        <source>path + filename</source>
        <translation>Pfad + Dateiname</translation>
    </message>
    <message>
        <source>file date</source>
        <translation>Dateidatum</translation>
    </message>
    <message>
        <source>file size</source>
        <translation>Dateigröße</translation>
    </message>
    <message>
        <source>picture -type/-size</source>
        <translation>Bildtyp/-größe</translation>
    </message>
    <message>
        <source>width &amp;&amp; height</source>
        <translation>Breite &amp;&amp; Höhe</translation>
    </message>
    <message>
        <source>CRC32</source>
        <translation>CRC32</translation>
    </message>
    <message>
        <source>Date   |  CRC  |   Size</source>
        <translation>Datum   |  CRC  |   Größe</translation>
    </message>
    <message>
        <source>Duplicates</source>
        <translation>Duplikate</translation>
    </message>
    <message>
        <source>Database - overview</source>
        <translation>Datenbank - Übersicht</translation>
    </message>
    <message>
        <source>Loading image ...</source>
        <translation>Bild wird geladen ...</translation>
    </message>
    <message>
        <source>Select file to export result data</source>
        <translation>Datei für den Export des Ergebnisses wählen</translation>
    </message>
    <message>
        <source>Text files</source>
        <translation>Textdateien</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; exists already.
Do you want to replace it?</source>
        <translation>Die Datei „%1“ existiert bereits.
Möchten Sie sie ersetzen?</translation>
    </message>
    <message>
        <source>The result was exported to &quot;%1&quot;.</source>
        <translation>Das Ergebnis wurde nach „%1“ exportiert.</translation>
    </message>
    <message>
        <source>Move the marked files to</source>
        <translation>Markierte Dateien verschieben nach</translation>
    </message>
    <message>
        <source>Copy the marked files to</source>
        <translation>Markierte Dateien kopieren nach</translation>
    </message>
    <message>
        <source>The files will be deleted permanently: they do not go to the trash and cannot be restored.</source>
        <translation>Die Dateien werden endgültig gelöscht: Sie kommen nicht in den Papierkorb und können nicht wiederhergestellt werden.</translation>
    </message>
    <message numerus="yes">
        <source>Every picture of %n group(s) is marked: these groups would lose every copy.
Do you really want to delete all of them?</source>
        <translation>
            <numerusform>In %n Gruppe sind alle Bilder markiert: Diese Gruppe würde alle Kopien verlieren.
Möchten Sie wirklich alle löschen?</numerusform>
            <numerusform>In %n Gruppen sind alle Bilder markiert: Diese Gruppen würden alle Kopien verlieren.
Möchten Sie wirklich alle löschen?</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2 files not done, see the error protocol</source>
        <translation>%1 von %2 Dateien nicht erledigt, siehe Fehlerprotokoll</translation>
    </message>
    <message>
        <source>Nothing was done, see the error protocol</source>
        <translation>Nichts wurde erledigt, siehe Fehlerprotokoll</translation>
    </message>
    <message>
        <source>The system refused the priority &quot;%1&quot;</source>
        <translation>Das System hat die Priorität „%1“ abgelehnt</translation>
    </message>
    <message>
        <source>JPEG size 1:1</source>
        <translation>JPEG-Größe 1:1</translation>
    </message>
    <message>
        <source>JPEG size 1:2</source>
        <translation>JPEG-Größe 1:2</translation>
    </message>
    <message>
        <source>JPEG size 1:4</source>
        <translation>JPEG-Größe 1:4</translation>
    </message>
    <message>
        <source>JPEG size 1:8</source>
        <translation>JPEG-Größe 1:8</translation>
    </message>
    <message>
        <source>%1 groups (%2 files)</source>
        <translation>%1 Gruppen (%2 Dateien)</translation>
    </message>
    <message>
        <source>not a duplicate</source>
        <translation>Kein Duplikat</translation>
    </message>
    <message>
        <source>the selected pictures are not duplicates of each other: later searches leave them apart</source>
        <translation>die gewählten Bilder sind keine Duplikate voneinander: spätere Suchen halten sie auseinander</translation>
    </message>
    <message>
        <source>1 pair declared not duplicates left out</source>
        <translation>1 als kein Duplikat erklärtes Paar ausgelassen</translation>
    </message>
    <message>
        <source>%1 pairs declared not duplicates left out</source>
        <translation>%1 als keine Duplikate erklärte Paare ausgelassen</translation>
    </message>
    <message>
        <source>Select two or more different pictures first.</source>
        <translation>Wählen Sie zuerst zwei oder mehr verschiedene Bilder.</translation>
    </message>
    <message>
        <source>1 pair declared not duplicates; later searches leave it apart</source>
        <translation>1 Paar als kein Duplikat erklärt; spätere Suchen halten es auseinander</translation>
    </message>
    <message>
        <source>%1 pairs declared not duplicates; later searches leave them apart</source>
        <translation>%1 Paare als keine Duplikate erklärt; spätere Suchen halten sie auseinander</translation>
    </message>
    <message>
        <source>fit</source>
        <translation>einpassen</translation>
    </message>
    <message>
        <source>fit the picture into the view</source>
        <translation>passt das Bild in die Ansicht ein</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100 %</translation>
    </message>
    <message>
        <source>show the picture at its real size</source>
        <translation>zeigt das Bild in seiner wirklichen Größe</translation>
    </message>
    <message>
        <source>picture thumbnails</source>
        <translation>Vorschaubilder</translation>
    </message>
    <message>
        <source>shows a small picture of each file beside its thumb</source>
        <translation>zeigt neben der Miniatur jeder Datei ein kleines Bild von ihr</translation>
    </message>
    <message>
        <source>Pictures in reference folders were left unmarked</source>
        <translation>Bilder in Referenzordnern blieben unmarkiert</translation>
    </message>
    <message numerus="yes">
        <source>%n picture(s) in reference folders cannot be marked</source>
        <translation>
            <numerusform>%n Bild in einem Referenzordner kann nicht markiert werden</numerusform>
            <numerusform>%n Bilder in Referenzordnern können nicht markiert werden</numerusform>
        </translation>
    </message>
    <message>
        <source>mark by rule...</source>
        <translation>nach Regel markieren...</translation>
    </message>
    <message>
        <source>marks all files but the one per group the rules choose to keep</source>
        <translation>markiert alle Dateien außer der einen je Gruppe, die die Regeln behalten</translation>
    </message>
    <message>
        <source>replace by hard link</source>
        <translation>durch harten Link ersetzen</translation>
    </message>
    <message>
        <source>replaces each marked exact copy by a hard link to the kept copy</source>
        <translation>ersetzt jede markierte exakte Kopie durch einen harten Link auf die behaltene Kopie</translation>
    </message>
    <message>
        <source>replace by symbolic link</source>
        <translation>durch symbolischen Link ersetzen</translation>
    </message>
    <message>
        <source>replaces each marked exact copy by a symbolic link to the kept copy</source>
        <translation>ersetzt jede markierte exakte Kopie durch einen symbolischen Link auf die behaltene Kopie</translation>
    </message>
    <message>
        <source>Reading the picture headers was stopped: nothing was marked</source>
        <translation>Das Lesen der Bildköpfe wurde angehalten: nichts wurde markiert</translation>
    </message>
    <message>
        <source>The rules mark no picture</source>
        <translation>Die Regeln markieren kein Bild</translation>
    </message>
    <message>
        <source>%1 pictures in %2 groups will be marked.
Do you want to mark them?</source>
        <translation>%1 Bilder in %2 Gruppen werden markiert.
Möchten Sie sie markieren?</translation>
    </message>
    <message>
        <source>%1 pictures in %2 groups marked by the rules</source>
        <translation>%1 Bilder in %2 Gruppen nach den Regeln markiert</translation>
    </message>
    <message>
        <source>No file is marked</source>
        <translation>Keine Datei ist markiert</translation>
    </message>
    <message numerus="yes">
        <source>%n marked file(s) will be replaced by hard links to the kept copy of their group.
Do you really want to proceed with this operation?</source>
        <translation>
            <numerusform>%n markierte Datei wird durch einen harten Link auf die behaltene Kopie ihrer Gruppe ersetzt.
Möchten Sie wirklich fortfahren?</numerusform>
            <numerusform>%n markierte Dateien werden durch harte Links auf die behaltene Kopie ihrer Gruppe ersetzt.
Möchten Sie wirklich fortfahren?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n marked file(s) will be replaced by symbolic links to the kept copy of their group.
Do you really want to proceed with this operation?</source>
        <translation>
            <numerusform>%n markierte Datei wird durch einen symbolischen Link auf die behaltene Kopie ihrer Gruppe ersetzt.
Möchten Sie wirklich fortfahren?</numerusform>
            <numerusform>%n markierte Dateien werden durch symbolische Links auf die behaltene Kopie ihrer Gruppe ersetzt.
Möchten Sie wirklich fortfahren?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) replaced by hard links</source>
        <translation>
            <numerusform>%n Datei durch einen harten Link ersetzt</numerusform>
            <numerusform>%n Dateien durch harte Links ersetzt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) replaced by symbolic links</source>
        <translation>
            <numerusform>%n Datei durch einen symbolischen Link ersetzt</numerusform>
            <numerusform>%n Dateien durch symbolische Links ersetzt</numerusform>
        </translation>
    </message>
    <message>
        <source>undo: %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>overkill (%1 marks)</source>
        <translation>Kahlschlag (%1 Markierungen)</translation>
    </message>
    <message>
        <source>toggle marks (%1)</source>
        <translation>Löschmarkierung umschalten (%1)</translation>
    </message>
    <message>
        <source>deselect (%1 marks)</source>
        <translation>Abwählen (%1 Markierungen)</translation>
    </message>
    <message>
        <source>mark by rule (%1 marks)</source>
        <translation>nach Regel markieren (%1 Markierungen)</translation>
    </message>
    <message>
        <source>takes back the last mark, delete, move or copy</source>
        <translation>nimmt die letzte Markierung, das letzte Löschen, Verschieben oder Kopieren zurück</translation>
    </message>
    <message>
        <source>undone: %1</source>
        <translation>rückgängig gemacht: %1</translation>
    </message>
    <message>
        <source>delete 1 file</source>
        <translation>1 Datei löschen</translation>
    </message>
    <message>
        <source>delete %1 files</source>
        <translation>%1 Dateien löschen</translation>
    </message>
    <message>
        <source>move 1 file</source>
        <translation>1 Datei verschieben</translation>
    </message>
    <message>
        <source>move %1 files</source>
        <translation>%1 Dateien verschieben</translation>
    </message>
    <message>
        <source>copy 1 file</source>
        <translation>1 Datei kopieren</translation>
    </message>
    <message>
        <source>copy %1 files</source>
        <translation>%1 Dateien kopieren</translation>
    </message>
    <message>
        <source>link 1 file</source>
        <translation>1 Datei verknüpfen</translation>
    </message>
    <message>
        <source>link %1 files</source>
        <translation>%1 Dateien verknüpfen</translation>
    </message>
    <message>
        <source>%1 of %2 files restored</source>
        <translation>%1 von %2 Dateien wiederhergestellt</translation>
    </message>
    <message>
        <source>The last review of this database cannot be resumed:
%1</source>
        <translation>Die letzte Durchsicht dieser Datenbank kann nicht fortgesetzt werden:
%1</translation>
    </message>
    <message>
        <source>The database changed since its last review, which cannot be resumed.
Do you want to search again?</source>
        <translation>Die Datenbank hat sich seit ihrer letzten Durchsicht geändert, die daher nicht fortgesetzt werden kann.
Möchten Sie erneut suchen?</translation>
    </message>
    <message>
        <source>Resume the last review of this database?
%1 rows, %2 of them marked.</source>
        <translation>Die letzte Durchsicht dieser Datenbank fortsetzen?
%1 Zeilen, davon %2 markiert.</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) of the review are no longer in the database</source>
        <translation>
            <numerusform>%n Zeile der Durchsicht ist nicht mehr in der Datenbank</numerusform>
            <numerusform>%n Zeilen der Durchsicht sind nicht mehr in der Datenbank</numerusform>
        </translation>
    </message>
    <message>
        <source>quality check: unmark (%1)</source>
        <translation>Qualitätsprüfung: Markierung aufheben (%1)</translation>
    </message>
    <message>
        <source>quality check: mark (%1)</source>
        <translation>Qualitätsprüfung: markieren (%1)</translation>
    </message>
    <message>
        <source>remove group (%1 rows)</source>
        <translation>Gruppe entfernen (%1 Zeilen)</translation>
    </message>
    <message>
        <source>The list changed since the group was removed: it is not put back</source>
        <translation>Die Liste hat sich geändert, seit die Gruppe entfernt wurde: sie wird nicht wieder eingefügt</translation>
    </message>
    <message>
        <source>next group</source>
        <translation>Nächste Gruppe</translation>
    </message>
    <message>
        <source>previous group</source>
        <translation>Vorige Gruppe</translation>
    </message>
    <message>
        <source>keep this one</source>
        <translation>Dieses behalten</translation>
    </message>
    <message>
        <source>marks the other pictures of the group to be deleted</source>
        <translation>markiert die anderen Bilder der Gruppe zum Löschen</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>zoom to fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>keep one (%1 marks)</source>
        <translation>eines behalten (%1 Markierungen)</translation>
    </message>
    <message>
        <source>metadata</source>
        <translation>Metadaten</translation>
    </message>
    <message>
        <source>shows the picture&apos;s metadata beside that of the first picture of its group</source>
        <translation>zeigt die Metadaten des Bildes neben denen des ersten Bildes seiner Gruppe</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_ScanStats</name>
    <message>
        <source>Scan statistics</source>
        <translation>Einlesestatistik</translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation>Fehlerprotokoll</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The scan was stopped: the numbers cover the files handled until then.</source>
        <translation>Das Einlesen wurde abgebrochen: die Zahlen gelten für die bis dahin bearbeiteten Dateien.</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Splash</name>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
<context>
    <name>paravis::Tfra_QualityPreview</name>
    <message>
        <source>kill this one</source>
        <translation>Dieses löschen</translation>
    </message>
    <message>
        <source>marks this file to be deleted</source>
        <translation>markiert diese Datei zum Löschen</translation>
    </message>
    <message>
        <source>remove only</source>
        <translation>Nur entfernen</translation>
    </message>
    <message>
        <source>removes this image only from the group</source>
        <translation>entfernt dieses Bild nur aus der Gruppe</translation>
    </message>
    <message>
        <source>later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>places this image at the end of the grouplist</source>
        <translation>stellt dieses Bild ans Ende der Gruppenliste</translation>
    </message>
    <message>
        <source>remove borders</source>
        <translation>Ränder entfernen</translation>
    </message>
    <message>
        <source>removes borders from this image</source>
        <translation>entfernt die Ränder dieses Bildes</translation>
    </message>
    <message>
        <source>autoleveling</source>
        <translation>Tonwertkorrektur</translation>
    </message>
    <message>
        <source>autolevels this image</source>
        <translation>korrigiert die Tonwerte dieses Bildes automatisch</translation>
    </message>
    <message>
        <source>greyscale</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>displays the image as greyscale</source>
        <translation>zeigt das Bild in Graustufen</translation>
    </message>
    <message>
        <source>equal CRC</source>
        <translation>gleiche CRC</translation>
    </message>
    <message>
        <source>stretched</source>
        <translation>gestreckt</translation>
    </message>
    <message>
        <source>Local Zoomwell-Version is outdated!</source>
        <translation>Die lokale Zoomwell-Version ist veraltet!</translation>
    </message>
    <message>
        <source>Local bidirectional Zoomwell-Communication not possible!</source>
        <translation>Keine lokale Verbindung in beide Richtungen mit Zoomwell möglich!</translation>
    </message>
    <message>
        <source>shown %1</source>
        <translation>%1 angezeigt</translation>
    </message>
    <message>
        <source>proportions differ from the reference</source>
        <translation>Seitenverhältnis anders als beim Referenzbild</translation>
    </message>
</context>
<context>
    <name>paravis::Tfrm_ErrorMessage</name>
    <message>
        <source>Double click copies this text.</source>
        <translation>Doppelklick kopiert diesen Text.</translation>
    </message>
    <message>
        <source>Simple Error Message</source>
        <translation>Einfache Fehlermeldung</translation>
    </message>
    <message>
        <source>Detailled Error Backtrace</source>
        <translation>Ausführlicher Fehler-Backtrace</translation>
    </message>
    <message>
        <source>send error report (via internet)</source>
        <translation>Fehlerbericht senden (über das Internet)</translation>
    </message>
    <message>
        <source>Save report...</source>
        <translation>Bericht speichern...</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fehler beim Versenden des Fehlerreports! (Vorraussetzung ist eine bestehende Internetverbindung!)</source>
        <translation>Fehler beim Versenden des Fehlerberichts! (Voraussetzung ist eine bestehende Internetverbindung!)</translation>
    </message>
    <message>
        <source>No answer within %1 s.</source>
        <translation>Keine Antwort innerhalb von %1 s.</translation>
    </message>
    <message>
        <source>The server answered %1.</source>
        <translation>Der Server antwortete mit %1.</translation>
    </message>
    <message>
        <source>Error reports (*.json)</source>
        <translation>Fehlerberichte (*.json)</translation>
    </message>
    <message>
        <source>The report could not be written to &quot;%1&quot;:
%2</source>
        <translation>Der Bericht konnte nicht nach „%1“ geschrieben werden:
%2</translation>
    </message>
</context>
<context>
    <name>paravis::Tfrm_QualityCheck</name>
    <message>
        <source>Zoomwell did not answer</source>
        <translation>Zoomwell hat nicht geantwortet</translation>
    </message>
    <message>
        <source>Quality check</source>
        <translation>Qualitätsprüfung</translation>
    </message>
    <message>
        <source>Quality check (%1 pictures in current group)</source>
        <translation>Qualitätsprüfung (%1 Bilder in der aktuellen Gruppe)</translation>
    </message>
    <message>
        <source>same size</source>
        <translation>Gleiche Größe</translation>
    </message>
    <message>
        <source>zooms both images to the greatest dimension in common</source>
        <translation>zoomt beide Bilder auf die größte gemeinsame Größe</translation>
    </message>
    <message>
        <source>x 0.7</source>
        <translation>x 0,7</translation>
    </message>
    <message>
        <source>zooms both images by 70.71% (bisects the amount of pixels)</source>
        <translation>zoomt beide Bilder auf 70,71 % (halbiert die Zahl der Pixel)</translation>
    </message>
    <message>
        <source>x 1.41</source>
        <translation>x 1,41</translation>
    </message>
    <message>
        <source>zooms both images by 141.421% (doubles the amount of pixels)</source>
        <translation>zoomt beide Bilder auf 141,421 % (verdoppelt die Zahl der Pixel)</translation>
    </message>
    <message>
        <source>best fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>zooms both images to the greatest viewable size</source>
        <translation>zoomt beide Bilder auf die größte sichtbare Größe</translation>
    </message>
    <message>
        <source>crop borders</source>
        <translation>Ränder abschneiden</translation>
    </message>
    <message>
        <source>removes unneccessary borders from the images</source>
        <translation>entfernt überflüssige Ränder der Bilder</translation>
    </message>
    <message>
        <source>autolevel</source>
        <translation>Tonwertkorrektur</translation>
    </message>
    <message>
        <source>applys color-autoleveling on both images</source>
        <translation>korrigiert die Tonwerte beider Bilder automatisch</translation>
    </message>
    <message>
        <source>reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>reloads the images from the original files</source>
        <translation>lädt die Bilder neu aus den Originaldateien</translation>
    </message>
    <message>
        <source>difference</source>
        <translation>Differenz</translation>
    </message>
    <message>
        <source>prev. group</source>
        <translation>Vorige Gruppe</translation>
    </message>
    <message>
        <source>redisplays the previous group</source>
        <translation>zeigt die vorige Gruppe noch einmal</translation>
    </message>
    <message>
        <source>next group</source>
        <translation>Nächste Gruppe</translation>
    </message>
    <message>
        <source>skips the current group</source>
        <translation>überspringt die aktuelle Gruppe</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>closes this window</source>
        <translation>schließt dieses Fenster</translation>
    </message>
    <message>
        <source>sort by similarity</source>
        <translation>Nach Ähnlichkeit sortieren</translation>
    </message>
    <message>
        <source>show as left image</source>
        <translation>Als linkes Bild zeigen</translation>
    </message>
    <message>
        <source>show as right image</source>
        <translation>Als rechtes Bild zeigen</translation>
    </message>
    <message>
        <source>copy group to directory...</source>
        <translation>Gruppe in Verzeichnis kopieren...</translation>
    </message>
    <message>
        <source>copies all files of the current group to a choosable directory</source>
        <translation>kopiert alle Dateien der aktuellen Gruppe in ein wählbares Verzeichnis</translation>
    </message>
    <message>
        <source>shows thumbnails of all pictures in current group</source>
        <translation>zeigt Miniaturen aller Bilder der aktuellen Gruppe</translation>
    </message>
    <message>
        <source>Checking files...</source>
        <translation>Dateien werden geprüft...</translation>
    </message>
    <message>
        <source>Preparing Quality Preview</source>
        <translation>Qualitätsvorschau wird vorbereitet</translation>
    </message>
    <message>
        <source>Overlay</source>
        <translation>Überlagerung</translation>
    </message>
    <message>
        <source>Scaling images...</source>
        <translation>Bilder werden skaliert...</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Differenz</translation>
    </message>
    <message>
        <source>Sorting...</source>
        <translation>Sortieren...</translation>
    </message>
    <message>
        <source>metadata</source>
        <translation>Metadaten</translation>
    </message>
    <message>
        <source>shows the metadata of both pictures side by side</source>
        <translation>zeigt die Metadaten beider Bilder nebeneinander</translation>
    </message>
    <message>
        <source>flip</source>
        <translation>Wechseln</translation>
    </message>
    <message>
        <source>one picture in one pane: hold Space or the mouse button to see the other at the same place</source>
        <translation>ein Bild in einem Feld: Leertaste oder Maustaste halten, um das andere an derselben Stelle zu sehen</translation>
    </message>
    <message>
        <source>split</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>the right picture left of the divider, the left picture right of it; drag the divider</source>
        <translation>das rechte Bild links des Teilers, das linke rechts davon; den Teiler mit der Maus ziehen</translation>
    </message>
    <message>
        <source>swap</source>
        <translation>Tauschen</translation>
    </message>
    <message>
        <source>exchanges the left and the right picture</source>
        <translation>tauscht das linke und das rechte Bild</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>zoom to fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>keep the left picture</source>
        <translation>Das linke Bild behalten</translation>
    </message>
    <message>
        <source>marks the other pictures of the group to be deleted</source>
        <translation>markiert die anderen Bilder der Gruppe zum Löschen</translation>
    </message>
    <message>
        <source>mark the right picture</source>
        <translation>Das rechte Bild markieren</translation>
    </message>
    <message>
        <source>next picture</source>
        <translation>Nächstes Bild</translation>
    </message>
    <message>
        <source>previous picture</source>
        <translation>Voriges Bild</translation>
    </message>
    <message>
        <source>keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>takes back the last step of the result window</source>
        <translation>nimmt den letzten Schritt des Ergebnisfensters zurück</translation>
    </message>
    <message>
        <source>undo: %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
</context>
<context>
    <name>paravis::scaler_ui::TFrm_Main</name>
    <message>
        <source>main datamodule</source>
        <translation>Hauptdatenmodul</translation>
    </message>
    <message>
        <source>main form</source>
        <translation>Hauptfenster</translation>
    </message>
    <message>
        <source>progress form</source>
        <translation>Fortschrittsfenster</translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation>Fehlerprotokoll</translation>
    </message>
    <message>
        <source>Select source</source>
        <translation>Quelle wählen</translation>
    </message>
    <message>
        <source>selects the directory which contains the files to be processed</source>
        <translation>wählt das Verzeichnis mit den zu verarbeitenden Dateien</translation>
    </message>
    <message>
        <source>Source = target</source>
        <translation>Quelle = Ziel</translation>
    </message>
    <message>
        <source>set sourcedirectory to targetdirectory</source>
        <translation>setzt das Quellverzeichnis auf das Zielverzeichnis</translation>
    </message>
    <message>
        <source>include subdirectories</source>
        <translation>Unterverzeichnisse einbeziehen</translation>
    </message>
    <message>
        <source>includes all existing subdirectories from the source</source>
        <translation>bezieht alle vorhandenen Unterverzeichnisse der Quelle ein</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>adds the chosen filetypes from the source to the list</source>
        <translation>fügt die gewählten Dateitypen aus der Quelle zur Liste hinzu</translation>
    </message>
    <message>
        <source>Remove selection</source>
        <translation>Auswahl entfernen</translation>
    </message>
    <message>
        <source>remove the selected files from the list</source>
        <translation>entfernt die gewählten Dateien aus der Liste</translation>
    </message>
    <message>
        <source>Crop selection</source>
        <translation>Nur Auswahl behalten</translation>
    </message>
    <message>
        <source>deletes the unselected files from the list</source>
        <translation>entfernt die nicht gewählten Dateien aus der Liste</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>Liste leeren</translation>
    </message>
    <message>
        <source>clears the complete file list</source>
        <translation>leert die gesamte Dateiliste</translation>
    </message>
    <message>
        <source>use width and height</source>
        <translation>Breite und Höhe verwenden</translation>
    </message>
    <message>
        <source>width prop.</source>
        <translation>Breite prop.</translation>
    </message>
    <message>
        <source>the image will be scaled to the selected width, the height is proportionally calculated</source>
        <translation>das Bild wird auf die gewählte Breite skaliert, die Höhe wird proportional berechnet</translation>
    </message>
    <message>
        <source>height prop.</source>
        <translation>Höhe prop.</translation>
    </message>
    <message>
        <source>the image will be scaled to the selected height, the width is proportionally calculated</source>
        <translation>das Bild wird auf die gewählte Höhe skaliert, die Breite wird proportional berechnet</translation>
    </message>
    <message>
        <source>proportionally</source>
        <translation>Proportional</translation>
    </message>
    <message>
        <source>the image will be scaled proportionally until the selected width OR height is reached</source>
        <translation>das Bild wird proportional skaliert, bis die gewählte Breite ODER Höhe erreicht ist</translation>
    </message>
    <message>
        <source>stretch</source>
        <translation>Strecken</translation>
    </message>
    <message>
        <source>the image will be exactly resized to selected dimensions</source>
        <translation>das Bild wird genau auf die gewählten Abmessungen gebracht</translation>
    </message>
    <message>
        <source>remove unnecessary borders</source>
        <translation>Überflüssige Ränder entfernen</translation>
    </message>
    <message>
        <source>unicolored borders will be removed automatically</source>
        <translation>einfarbige Ränder werden automatisch entfernt</translation>
    </message>
    <message>
        <source>Select target</source>
        <translation>Ziel wählen</translation>
    </message>
    <message>
        <source>selects the directory where the processed files will be stored</source>
        <translation>wählt das Verzeichnis, in dem die verarbeiteten Dateien gespeichert werden</translation>
    </message>
    <message>
        <source>Target = source</source>
        <translation>Ziel = Quelle</translation>
    </message>
    <message>
        <source>set targetdirectory to sourcedirectory</source>
        <translation>setzt das Zielverzeichnis auf das Quellverzeichnis</translation>
    </message>
    <message>
        <source>JPEG output</source>
        <translation>JPEG-Ausgabe</translation>
    </message>
    <message>
        <source>.JPG files are created</source>
        <translation>.JPG-Dateien werden erzeugt</translation>
    </message>
    <message>
        <source>BMP output</source>
        <translation>BMP-Ausgabe</translation>
    </message>
    <message>
        <source>.BMP files are created</source>
        <translation>.BMP-Dateien werden erzeugt</translation>
    </message>
    <message>
        <source>Interpolate</source>
        <translation>Interpolieren</translation>
    </message>
    <message>
        <source>starts the scaling process</source>
        <translation>startet das Skalieren</translation>
    </message>
    <message>
        <source>visual progress control</source>
        <translation>Fortschrittsanzeige</translation>
    </message>
    <message>
        <source>shows the current state of the task in an extra window</source>
        <translation>zeigt den aktuellen Stand der Aufgabe in einem eigenen Fenster</translation>
    </message>
    <message>
        <source>Stop process</source>
        <translation>Vorgang abbrechen</translation>
    </message>
    <message>
        <source>stops processing as fast as possible</source>
        <translation>bricht die Verarbeitung schnellstmöglich ab</translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <source>saves the settings in the registry</source>
        <translation>speichert die Einstellungen in der Registry</translation>
    </message>
    <message>
        <source>Load settings</source>
        <translation>Einstellungen laden</translation>
    </message>
    <message>
        <source>loads the saved settings from registry</source>
        <translation>lädt die gespeicherten Einstellungen aus der Registry</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>Standardeinstellungen</translation>
    </message>
    <message>
        <source>restores all settings to default</source>
        <translation>setzt alle Einstellungen auf die Standardwerte zurück</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>exits the program</source>
        <translation>beendet das Programm</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Handbuch</translation>
    </message>
    <message>
        <source>displays the onlinehelp</source>
        <translation>zeigt die Online-Hilfe</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Programm</translation>
    </message>
    <message>
        <source>Directories</source>
        <translation>Verzeichnisse</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Verarbeitung</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>1. Select sourcefiles</source>
        <translation>1. Quelldateien wählen</translation>
    </message>
    <message>
        <source>2. Scaling settings</source>
        <translation>2. Skalierung</translation>
    </message>
    <message>
        <source>3. Output settings</source>
        <translation>3. Ausgabe</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>JPEG-Qualität:</translation>
    </message>
    <message>
        <source>4. Start</source>
        <translation>4. Start</translation>
    </message>
    <message>
        <source>marked %1 of %2 files</source>
        <translation>%1 von %2 Dateien markiert</translation>
    </message>
    <message>
        <source>Select source directory :</source>
        <translation>Quellverzeichnis wählen :</translation>
    </message>
    <message>
        <source>Select target directory :</source>
        <translation>Zielverzeichnis wählen :</translation>
    </message>
    <message>
        <source>The directory &quot;%1&quot; does not exist. Shall it be created?</source>
        <translation>Das Verzeichnis „%1“ existiert nicht. Soll es angelegt werden?</translation>
    </message>
    <message>
        <source>The directory &quot;%1&quot; could not be created.</source>
        <translation>Das Verzeichnis „%1“ konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Please choose a source directory first.</source>
        <translation>Bitte wählen Sie zuerst ein Quellverzeichnis.</translation>
    </message>
    <message>
        <source>The source directory &quot;%1&quot; does not exist.</source>
        <translation>Das Quellverzeichnis „%1“ existiert nicht.</translation>
    </message>
    <message>
        <source>sorting ...</source>
        <translation>Sortieren ...</translation>
    </message>
    <message>
        <source>The file list is empty: add pictures first.</source>
        <translation>Die Dateiliste ist leer: Fügen Sie zuerst Bilder hinzu.</translation>
    </message>
    <message>
        <source>The width &quot;%1&quot; is not a number.</source>
        <translation>Die Breite „%1“ ist keine Zahl.</translation>
    </message>
    <message>
        <source>The height &quot;%1&quot; is not a number.</source>
        <translation>Die Höhe „%1“ ist keine Zahl.</translation>
    </message>
    <message>
        <source>The width must be at least 1 pixel.</source>
        <translation>Die Breite muss mindestens 1 Pixel betragen.</translation>
    </message>
    <message>
        <source>The height must be at least 1 pixel.</source>
        <translation>Die Höhe muss mindestens 1 Pixel betragen.</translation>
    </message>
    <message>
        <source>Please choose a target directory first.</source>
        <translation>Bitte wählen Sie zuerst ein Zielverzeichnis.</translation>
    </message>
    <message>
        <source>The target directory &quot;%1&quot; does not exist.</source>
        <translation>Das Zielverzeichnis „%1“ existiert nicht.</translation>
    </message>
    <message>
        <source>Initializing ...</source>
        <translation>Initialisierung ...</translation>
    </message>
    <message>
        <source>All pictures have been processed.</source>
        <translation>Alle Bilder wurden verarbeitet.</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>JPEG&apos;s will be added</source>
        <translation>JPEGs werden hinzugefügt</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>Bitmap&apos;s will be added</source>
        <translation>Bitmaps werden hinzugefügt</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>GIF</translation>
    </message>
    <message>
        <source>GIF&apos;s will be added</source>
        <translation>GIFs werden hinzugefügt</translation>
    </message>
    <message>
        <source>xMF</source>
        <translation>xMF</translation>
    </message>
    <message>
        <source>EMF&apos;s and WMF&apos;s will be added</source>
        <translation>EMFs und WMFs werden hinzugefügt</translation>
    </message>
    <message>
        <source>Icon</source>
        <translation>Icon</translation>
    </message>
    <message>
        <source>Icon&apos;s will be added</source>
        <translation>Icons werden hinzugefügt</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>PNG&apos;s will be added</source>
        <translation>PNGs werden hinzugefügt</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
    <message>
        <source>TGA</source>
        <translation>TGA</translation>
    </message>
    <message>
        <source>PCX</source>
        <translation>PCX</translation>
    </message>
    <message>
        <source>PCD</source>
        <translation>PCD</translation>
    </message>
    <message>
        <source>PPM</source>
        <translation>PPM</translation>
    </message>
    <message>
        <source>PSD</source>
        <translation>PSD</translation>
    </message>
    <message>
        <source>PSP</source>
        <translation>PSP</translation>
    </message>
    <message>
        <source>JP2</source>
        <translation>JP2</translation>
    </message>
    <message>
        <source>The settings could not be written to &quot;%1&quot;.</source>
        <translation>Die Einstellungen konnten nicht nach „%1“ geschrieben werden.</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP</translation>
    </message>
    <message>
        <source>WebP pictures will be added</source>
        <translation>WebP-Bilder werden hinzugefügt</translation>
    </message>
    <message>
        <source>HEIC</source>
        <translation>HEIC</translation>
    </message>
    <message>
        <source>HEIF/HEIC pictures will be added</source>
        <translation>HEIF/HEIC-Bilder werden hinzugefügt</translation>
    </message>
    <message>
        <source>AVIF</source>
        <translation>AVIF</translation>
    </message>
    <message>
        <source>AVIF pictures will be added</source>
        <translation>AVIF-Bilder werden hinzugefügt</translation>
    </message>
    <message>
        <source>JXL</source>
        <translation>JXL</translation>
    </message>
    <message>
        <source>JPEG XL pictures will be added</source>
        <translation>JPEG-XL-Bilder werden hinzugefügt</translation>
    </message>
    <message>
        <source>RAW</source>
        <translation>RAW</translation>
    </message>
    <message>
        <source>Camera raw files will be added</source>
        <translation>Kamera-RAW-Dateien werden hinzugefügt</translation>
    </message>
    <message>
        <source>switch &quot;remove unnecessary borders&quot; off and scale it again to keep them</source>
        <translation>„Überflüssige Ränder entfernen“ ausschalten und erneut skalieren, um sie zu behalten</translation>
    </message>
</context>
<context>
    <name>paravis::scaler_ui::TFrm_Progress</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>closes the progress form</source>
        <translation>schließt das Fortschrittsfenster</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>removing borders</source>
        <translation>Ränder entfernen</translation>
    </message>
    <message>
        <source>scaling</source>
        <translation>Skalieren</translation>
    </message>
</context>
<context>
    <name>paravis::tFrm_Preview</name>
    <message>
        <source>picture preview</source>
        <translation>Bildvorschau</translation>
    </message>
</context>
<context>
    <name>paravis::tFrm_Wait</name>
    <message>
        <source>Please Wait ...</source>
        <translation>Bitte warten ...</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Abortion</source>
        <translation>Abbruch</translation>
    </message>
    <message>
        <source>Do you really want to abort this process?</source>
        <translation>Möchten Sie diesen Vorgang wirklich abbrechen?</translation>
    </message>
</context>
<context>
    <name>paravis::tKeepRulesDialog</name>
    <message>
        <source>quality: the best picture</source>
        <translation>Qualität: das beste Bild</translation>
    </message>
    <message>
        <source>quality: the poorest picture</source>
        <translation>Qualität: das schlechteste Bild</translation>
    </message>
    <message>
        <source>resolution: the most pixels</source>
        <translation>Auflösung: die meisten Pixel</translation>
    </message>
    <message>
        <source>resolution: the fewest pixels</source>
        <translation>Auflösung: die wenigsten Pixel</translation>
    </message>
    <message>
        <source>size: the largest file</source>
        <translation>Größe: die größte Datei</translation>
    </message>
    <message>
        <source>size: the smallest file</source>
        <translation>Größe: die kleinste Datei</translation>
    </message>
    <message>
        <source>date: the oldest file</source>
        <translation>Datum: die älteste Datei</translation>
    </message>
    <message>
        <source>date: the newest file</source>
        <translation>Datum: die neueste Datei</translation>
    </message>
    <message>
        <source>type: the first in the type order (JPEG first)</source>
        <translation>Typ: der erste in der Typreihenfolge (JPEG zuerst)</translation>
    </message>
    <message>
        <source>type: the last in the type order</source>
        <translation>Typ: der letzte in der Typreihenfolge</translation>
    </message>
    <message>
        <source>path: the shortest path</source>
        <translation>Pfad: der kürzeste Pfad</translation>
    </message>
    <message>
        <source>path: the longest path</source>
        <translation>Pfad: der längste Pfad</translation>
    </message>
    <message>
        <source>folders: below the earliest preferred folder</source>
        <translation>Ordner: unter dem ersten bevorzugten Ordner</translation>
    </message>
    <message>
        <source>folders: below the latest preferred folder</source>
        <translation>Ordner: unter dem letzten bevorzugten Ordner</translation>
    </message>
    <message>
        <source>name: a name matching no losing pattern</source>
        <translation>Name: ein Name, auf den kein verlierendes Muster passt</translation>
    </message>
    <message>
        <source>name: a name matching a losing pattern</source>
        <translation>Name: ein Name, auf den ein verlierendes Muster passt</translation>
    </message>
    <message>
        <source>Mark by rule</source>
        <translation>Nach Regel markieren</translation>
    </message>
    <message>
        <source>Of each group the picture the rules choose is kept and the others are marked. The first ticked rule decides; on a tie the next one, and the last tie goes to the first picture of the group. Drag the rules into order. Pictures in reference folders are never marked.</source>
        <translation>Von jeder Gruppe wird das Bild behalten, das die Regeln wählen; die anderen werden markiert. Die erste angehakte Regel entscheidet, bei Gleichstand die nächste, und der letzte Gleichstand geht an das erste Bild der Gruppe. Ziehen Sie die Regeln in ihre Reihenfolge. Bilder in Referenzordnern werden nie markiert.</translation>
    </message>
    <message>
        <source>reverse</source>
        <translation>umkehren</translation>
    </message>
    <message>
        <source>keeps the other end of the selected rule</source>
        <translation>behält das andere Ende der gewählten Regel</translation>
    </message>
    <message>
        <source>Preferred folders, one per line, the first wins:</source>
        <translation>Bevorzugte Ordner, einer je Zeile, der erste gewinnt:</translation>
    </message>
    <message>
        <source>Names that lose, one pattern per line (* and ?):</source>
        <translation>Namen, die verlieren, ein Muster je Zeile (* und ?):</translation>
    </message>
</context>
<context>
    <name>paravis::tLiveToleranceBar</name>
    <message>
        <source>Colour tolerance</source>
        <translation>Farbtoleranz</translation>
    </message>
    <message>
        <source>Disturbance tolerance</source>
        <translation>Störtoleranz</translation>
    </message>
    <message>
        <source>Search again</source>
        <translation>Erneut suchen</translation>
    </message>
    <message>
        <source>Beyond the searched tolerance (colour up to %1, disturbance up to %2): the groups shown are those of the last tolerance within it.</source>
        <translation>Außerhalb der gesuchten Toleranz (Farbe bis %1, Störung bis %2): Die gezeigten Gruppen sind die der letzten Toleranz darin.</translation>
    </message>
</context>
<context>
    <name>paravis::tMetadataPanel</name>
    <message>
        <source>Date taken</source>
        <translation>Aufnahmedatum</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Objektiv</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source>GPS position</source>
        <translation>GPS-Position</translation>
    </message>
    <message>
        <source>Orientation tag</source>
        <translation>Ausrichtungs-Tag</translation>
    </message>
    <message>
        <source>Colour profile</source>
        <translation>Farbprofil</translation>
    </message>
    <message>
        <source>File date</source>
        <translation>Dateidatum</translation>
    </message>
    <message>
        <source>as stored</source>
        <translation>wie gespeichert</translation>
    </message>
    <message>
        <source>mirrored</source>
        <translation>gespiegelt</translation>
    </message>
    <message>
        <source>turned 180°</source>
        <translation>um 180° gedreht</translation>
    </message>
    <message>
        <source>upside down</source>
        <translation>auf dem Kopf</translation>
    </message>
    <message>
        <source>mirrored, turned 270°</source>
        <translation>gespiegelt, um 270° gedreht</translation>
    </message>
    <message>
        <source>turned 90°</source>
        <translation>um 90° gedreht</translation>
    </message>
    <message>
        <source>mirrored, turned 90°</source>
        <translation>gespiegelt, um 90° gedreht</translation>
    </message>
    <message>
        <source>turned 270°</source>
        <translation>um 270° gedreht</translation>
    </message>
    <message>
        <source>no</source>
        <translation>nein</translation>
    </message>
    <message>
        <source>yes: %1, %2</source>
        <translation>ja: %1, %2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keines</translation>
    </message>
    <message>
        <source>(metadata partly unreadable)</source>
        <translation>(Metadaten teilweise unlesbar)</translation>
    </message>
    <message>
        <source>Date taken: %1</source>
        <translation>Aufnahmedatum: %1</translation>
    </message>
    <message>
        <source>Camera: %1</source>
        <translation>Kamera: %1</translation>
    </message>
    <message>
        <source>Size: %1 x %2, %3 KB</source>
        <translation>Größe: %1 x %2, %3 KB</translation>
    </message>
    <message>
        <source>GPS position: %1</source>
        <translation>GPS-Position: %1</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
</context>
<context>
    <name>paravis::tThumbDelegate</name>
    <message>
        <source>turned 90°</source>
        <translation>um 90° gedreht</translation>
    </message>
    <message>
        <source>turned 180°</source>
        <translation>um 180° gedreht</translation>
    </message>
    <message>
        <source>turned 270°</source>
        <translation>um 270° gedreht</translation>
    </message>
    <message>
        <source>mirrored</source>
        <translation>gespiegelt</translation>
    </message>
    <message>
        <source>mirrored, turned 90°</source>
        <translation>gespiegelt, um 90° gedreht</translation>
    </message>
    <message>
        <source>upside down</source>
        <translation>auf dem Kopf</translation>
    </message>
    <message>
        <source>mirrored, turned 270°</source>
        <translation>gespiegelt, um 270° gedreht</translation>
    </message>
</context>
<context>
    <name>tQtDialogs</name>
    <message>
        <source>Open as read-only</source>
        <translation>Schreibgeschützt öffnen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist.
Do you want to create it?</source>
        <translation>Die Datei „%1“ existiert nicht.
Möchten Sie sie anlegen?</translation>
    </message>
</context>
</TS>
