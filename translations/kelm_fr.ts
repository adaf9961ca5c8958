<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>PVEngine</name>
    <message>
        <source>Paravis has ended.</source>
        <translation>Paravis est terminé.</translation>
    </message>
    <message>
        <source>Paravis is busy.</source>
        <translation>Paravis est occupé.</translation>
    </message>
    <message>
        <source>Unexpected error.</source>
        <translation>Erreur inattendue.</translation>
    </message>
    <message>
        <source>No Paravis database loaded!</source>
        <translation>Aucune base de données Paravis chargée !</translation>
    </message>
    <message>
        <source>Only full paths can be added: &quot;%1&quot;</source>
        <translation>Seuls des chemins complets peuvent être ajoutés : « %1 »</translation>
    </message>
    <message>
        <source>The path is too long (at most %1 bytes): &quot;%2...&quot;</source>
        <translation>Le chemin est trop long (%1 octets au plus) : « %2… »</translation>
    </message>
</context>
<context>
    <name>ReviewKeys</name>
    <message>
        <source>next group</source>
        <translation>groupe suivant</translation>
    </message>
    <message>
        <source>previous group</source>
        <translation>groupe précédent</translation>
    </message>
    <message>
        <source>next / previous picture</source>
        <translation>image suivante / précédente</translation>
    </message>
    <message>
        <source>compare the next picture of the group with the left one</source>
        <translation>comparer l&apos;image suivante du groupe avec celle de gauche</translation>
    </message>
    <message>
        <source>compare the previous picture of the group with the left one</source>
        <translation>comparer l&apos;image précédente du groupe avec celle de gauche</translation>
    </message>
    <message>
        <source>keep this one: mark the others of the group, go to the next group</source>
        <translation>garder celle-ci : marquer les autres du groupe, passer au groupe suivant</translation>
    </message>
    <message>
        <source>keep the left picture: mark the others of the group, go to the next group</source>
        <translation>garder l&apos;image de gauche : marquer les autres du groupe, passer au groupe suivant</translation>
    </message>
    <message>
        <source>mark / unmark the selected pictures</source>
        <translation>marquer / démarquer les images sélectionnées</translation>
    </message>
    <message>
        <source>mark the right picture</source>
        <translation>marquer l&apos;image de droite pour suppression</translation>
    </message>
    <message>
        <source>hold: show the right picture in the flip view</source>
        <translation>maintenir : afficher l&apos;image de droite dans la vue alternée</translation>
    </message>
    <message>
        <source>flip view on / off</source>
        <translation>vue alternée oui / non</translation>
    </message>
    <message>
        <source>split view on / off</source>
        <translation>vue partagée oui / non</translation>
    </message>
    <message>
        <source>swap the two pictures</source>
        <translation>échanger les deux images</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>agrandir</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>réduire</translation>
    </message>
    <message>
        <source>zoom to fit</source>
        <translation>ajuster</translation>
    </message>
    <message>
        <source>the selected pictures are not duplicates</source>
        <translation>les images sélectionnées ne sont pas des doublons</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>annuler</translation>
    </message>
    <message>
        <source>delete the marked files (to the trash)</source>
        <translation>supprimer les fichiers marqués (vers la corbeille)</translation>
    </message>
    <message>
        <source>this list of keys</source>
        <translation>cette liste des touches</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Touches</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Touche</translation>
    </message>
    <message>
        <source>What it does</source>
        <translation>Effet</translation>
    </message>
</context>
<context>
    <name>ScanRun</name>
    <message>
        <source>Zoomwell could not be found! Would you like to search for the application yourself?</source>
        <translation>Zoomwell est introuvable ! Voulez-vous rechercher le programme vous-même ?</translation>
    </message>
    <message>
        <source>Select the ZOOMWELL.EXE :</source>
        <translation>Sélectionnez ZOOMWELL.EXE :</translation>
    </message>
    <message>
        <source>Zoomwell Application (zoomwell)</source>
        <translation>Programme Zoomwell (zoomwell)</translation>
    </message>
    <message>
        <source>No file type for scanning was selected!</source>
        <translation>Aucun type de fichier n&apos;a été sélectionné pour l&apos;analyse !</translation>
    </message>
    <message>
        <source>Select a directory which should be scanned first!</source>
        <translation>Sélectionnez d&apos;abord le dossier à analyser !</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Paravis main form</source>
        <translation>fenêtre principale de Paravis</translation>
    </message>
    <message>
        <source>result form</source>
        <translation>fenêtre des résultats</translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation>journal des erreurs</translation>
    </message>
    <message>
        <source>extended scan properties</source>
        <translation>propriétés d&apos;analyse étendues</translation>
    </message>
    <message>
        <source>options</source>
        <translation>options</translation>
    </message>
    <message>
        <source>scan statistics</source>
        <translation>statistiques d&apos;analyse</translation>
    </message>
    <message>
        <source>quality check</source>
        <translation>contrôle qualité</translation>
    </message>
    <message>
        <source>starting execution</source>
        <translation>démarrage</translation>
    </message>
</context>
<context>
    <name>TFrm_AddProgress</name>
    <message>
        <source>Thread</source>
        <translation>Fil</translation>
    </message>
    <message>
        <source>Machine</source>
        <translation>Machine</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Ko</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>% (MB)</source>
        <translation>% (Mo)</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>En local</translation>
    </message>
    <message>
        <source>idle</source>
        <translation>en attente</translation>
    </message>
    <message>
        <source>operation aborted</source>
        <translation>opération interrompue</translation>
    </message>
</context>
<context>
    <name>TFrm_ScanStats</name>
    <message>
        <source>Start :</source>
        <translation>Début :</translation>
    </message>
    <message>
        <source>Stop :</source>
        <translation>Fin :</translation>
    </message>
    <message>
        <source>Duration :</source>
        <translation>Durée :</translation>
    </message>
    <message>
        <source>files found :</source>
        <translation>fichiers trouvés :</translation>
    </message>
    <message>
        <source>picture files :</source>
        <translation>fichiers image :</translation>
    </message>
    <message>
        <source>failed :</source>
        <translation>échecs :</translation>
    </message>
    <message>
        <source>new in database :</source>
        <translation>nouveaux dans la base :</translation>
    </message>
    <message>
        <source>updated in database :</source>
        <translation>mis à jour dans la base :</translation>
    </message>
    <message>
        <source>analyzed pictures :</source>
        <translation>images analysées :</translation>
    </message>
    <message>
        <source>amount analyzed [GB] :</source>
        <translation>volume analysé [Go] :</translation>
    </message>
    <message>
        <source>analyze speed [MB/s] :</source>
        <translation>vitesse d&apos;analyse [Mo/s] :</translation>
    </message>
    <message>
        <source>Three times the engines&apos; work counter, in GB of 1024 MB (1 MB = 1,048,576 bytes). The work counter adds up the bytes of pixel data the engines went through for each picture: 3 per pixel of the decoded picture, 6 per pixel for each automatic levels pass, 3 per pixel of every row or column tested for a border and of every scaled result. It measures the engines&apos; work, not the size of the files that were read.</source>
        <translation>Trois fois le compteur de travail des moteurs, en Go de 1024 Mo (1 Mo = 1 048 576 octets). Le compteur de travail additionne les octets de données d&apos;image que les moteurs ont parcourus pour chaque image : 3 par pixel de l&apos;image décodée, 6 par pixel pour chaque passe de niveaux automatiques, 3 par pixel de chaque ligne ou colonne examinée pour les bords et de chaque résultat mis à l&apos;échelle. Il mesure le travail des moteurs, pas la taille des fichiers lus.</translation>
    </message>
    <message>
        <source>Three times the engines&apos; work counter in MB (1,048,576 bytes), divided by the duration of the scan in seconds; 0 when the scan took no measurable time. See &quot;amount analyzed&quot; for what the counter counts.</source>
        <translation>Trois fois le compteur de travail des moteurs en Mo (1 048 576 octets), divisé par la durée de l&apos;analyse en secondes ; 0 quand l&apos;analyse n&apos;a pas duré un temps mesurable. Voir « volume analysé » pour ce que compte le compteur.</translation>
    </message>
    <message>
        <source>How the pictures whose engine job ended reached their engines: read from disk by the engine&apos;s computer itself (this computer&apos;s engines, and engine hosts with a path map to shared storage), or sent to the engine. A file that changed or that a host may not read is sent.</source>
        <translation>Comment les images dont la tâche du moteur s&apos;est terminée sont parvenues à leurs moteurs : lues sur le disque par l&apos;ordinateur du moteur lui-même (les moteurs de cet ordinateur et les hôtes de moteurs avec une correspondance de chemins vers un stockage partagé), ou envoyées au moteur. Un fichier qui a changé ou qu&apos;un hôte n&apos;a pas le droit de lire est envoyé.</translation>
    </message>
    <message>
        <source>read by the engines :</source>
        <translation>lues par les moteurs :</translation>
    </message>
    <message>
        <source>sent to the engines :</source>
        <translation>envoyées aux moteurs :</translation>
    </message>
</context>
<context>
    <name>paravis</name>
    <message>
        <source>The report address &quot;%1&quot; is not valid.</source>
        <translation>L&apos;adresse de rapport « %1 » n&apos;est pas valide.</translation>
    </message>
    <message>
        <source>Reports are sent only to https addresses, not to &quot;%1&quot;.</source>
        <translation>Les rapports ne sont envoyés qu&apos;à des adresses https, pas à « %1 ».</translation>
    </message>
    <message>
        <source>The following unhandled error occured during processing. You may send a detailed internal error-backtrace to the developers per internet if you want to.</source>
        <translation>L&apos;erreur non traitée suivante s&apos;est produite pendant le traitement. Si vous le souhaitez, vous pouvez envoyer par Internet une trace interne détaillée de l&apos;erreur aux développeurs.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>An internal error occurred:
%1

Details: &quot;%2&quot;</source>
        <translation>Une erreur interne s&apos;est produite :
%1

Détails : « %2 »</translation>
    </message>
</context>
<context>
    <name>paravis::EngineHostTest</name>
    <message>
        <source>reads files: no: pictures are uploaded</source>
        <translation>lit les fichiers : non : les images sont envoyées</translation>
    </message>
    <message>
        <source>reads files: yes, but without a path map: pictures are uploaded</source>
        <translation>lit les fichiers : oui, mais sans correspondance de chemins : les images sont envoyées</translation>
    </message>
    <message>
        <source>reads files: yes</source>
        <translation>lit les fichiers : oui</translation>
    </message>
    <message>
        <source>reads files: yes (below %1)</source>
        <translation>lit les fichiers : oui (sous %1)</translation>
    </message>
    <message>
        <source>reads files: yes, but not through its path map (%1): pictures are uploaded</source>
        <translation>lit les fichiers : oui, mais pas par sa correspondance de chemins (%1) : les images sont envoyées</translation>
    </message>
    <message>
        <source>reads files: yes (below %1, not tried: no file found there)</source>
        <translation>lit les fichiers : oui (sous %1, non essayé : aucun fichier trouvé)</translation>
    </message>
</context>
<context>
    <name>paravis::Language</name>
    <message>
        <source>Switch translation to English</source>
        <translation>Passer l&apos;interface en anglais</translation>
    </message>
    <message>
        <source>Switch translation to French</source>
        <translation>Passer l&apos;interface en français</translation>
    </message>
    <message>
        <source>Switch translation to German</source>
        <translation>Passer l&apos;interface en allemand</translation>
    </message>
    <message>
        <source>System Default</source>
        <translation>Langue du système</translation>
    </message>
    <message>
        <source>automatically detect systems language</source>
        <translation>utiliser automatiquement la langue du système</translation>
    </message>
    <message>
        <source>Translation file %1 not found, so default language was loaded!</source>
        <translation>Fichier de traduction %1 introuvable : la langue par défaut a été chargée !</translation>
    </message>
</context>
<context>
    <name>paravis::TFra_Search</name>
    <message>
        <source>no tolerance</source>
        <translation>aucune tolérance</translation>
    </message>
    <message>
        <source>small tolerance</source>
        <translation>faible tolérance</translation>
    </message>
    <message>
        <source>normal tolerance</source>
        <translation>tolérance normale</translation>
    </message>
    <message>
        <source>higher tolerance</source>
        <translation>tolérance accrue</translation>
    </message>
    <message>
        <source>generally high tolerance</source>
        <translation>tolérance globalement élevée</translation>
    </message>
    <message>
        <source>high disturbance tolerance</source>
        <translation>tolérance de perturbation élevée</translation>
    </message>
    <message>
        <source>extremely high color tolerance</source>
        <translation>tolérance de couleur extrêmement élevée</translation>
    </message>
    <message>
        <source>extremely high disturbance tolerance</source>
        <translation>tolérance de perturbation extrêmement élevée</translation>
    </message>
    <message>
        <source>user defined</source>
        <translation>personnalisé</translation>
    </message>
    <message>
        <source>user defined tolerance setting</source>
        <translation>réglage de tolérance personnalisé</translation>
    </message>
    <message>
        <source>applies the tolerance setting</source>
        <translation>applique le réglage de tolérance</translation>
    </message>
    <message>
        <source>include subdirectories</source>
        <translation>inclure les sous-dossiers</translation>
    </message>
    <message>
        <source>also include subdirectories in search</source>
        <translation>inclure aussi les sous-dossiers dans la recherche</translation>
    </message>
    <message>
        <source>exclusive search</source>
        <translation>recherche exclusive</translation>
    </message>
    <message>
        <source>don&apos;t compare pictures in &quot;inbound&quot;-folder(s) with each other</source>
        <translation>ne pas comparer entre elles les images du ou des dossiers « d&apos;arrivée »</translation>
    </message>
    <message>
        <source>only compare pictures which have the same dimensions</source>
        <translation>comparer seulement les images de mêmes dimensions</translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation>Tolérance</translation>
    </message>
    <message>
        <source>Color tolerance :</source>
        <translation>Tolérance de couleur :</translation>
    </message>
    <message>
        <source>Disturbance tolerance :</source>
        <translation>Tolérance de perturbation :</translation>
    </message>
    <message>
        <source>Trash threshold :</source>
        <translation>Seuil de rejet :</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensité</translation>
    </message>
    <message>
        <source>scales colour and disturbance tolerance together</source>
        <translation>ajuste ensemble la tolérance de couleur et la tolérance de perturbation</translation>
    </message>
    <message>
        <source>the largest summed difference two similar pictures may have</source>
        <translation>la plus grande différence cumulée admise entre deux images similaires</translation>
    </message>
    <message>
        <source>Inbound directory</source>
        <translation>Dossier d&apos;arrivée</translation>
    </message>
    <message>
        <source>only compare following &quot;inbound directory&quot; with the complete database :</source>
        <translation>comparer seulement le « dossier d&apos;arrivée » suivant avec toute la base de données :</translation>
    </message>
    <message>
        <source>direct file compare (CRC compare)</source>
        <translation>comparaison directe des fichiers (par CRC)</translation>
    </message>
    <message>
        <source>also find turned and mirrored copies</source>
        <translation>trouver aussi les copies tournées et en miroir</translation>
    </message>
    <message>
        <source>compares every picture also turned by 90, 180 and 270 degrees and mirrored</source>
        <translation>compare chaque image aussi tournée de 90, 180 et 270 degrés et en miroir</translation>
    </message>
    <message>
        <source>ignore colours</source>
        <translation>ignorer les couleurs</translation>
    </message>
    <message>
        <source>compares the brightness only, so that greyscale and tinted copies are found</source>
        <translation>compare seulement la luminosité, pour trouver les copies en niveaux de gris ou teintées</translation>
    </message>
    <message>
        <source>Reference folders (never marked, never deleted)</source>
        <translation>Dossiers de référence (jamais marqués, jamais supprimés)</translation>
    </message>
    <message>
        <source>add a reference folder</source>
        <translation>ajouter un dossier de référence</translation>
    </message>
    <message>
        <source>remove the selected reference folders</source>
        <translation>retirer les dossiers de référence sélectionnés</translation>
    </message>
    <message>
        <source>Add a reference folder</source>
        <translation>Ajouter un dossier de référence</translation>
    </message>
    <message>
        <source>search up to:</source>
        <translation>rechercher jusqu&apos;à :</translation>
    </message>
    <message>
        <source>the chosen tolerance only</source>
        <translation>la tolérance choisie seulement</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_AddProgress</name>
    <message>
        <source>Scan progress</source>
        <translation>Progression de l&apos;analyse</translation>
    </message>
    <message>
        <source>Scanned :</source>
        <translation>Analysés :</translation>
    </message>
    <message>
        <source>Queued :</source>
        <translation>En attente :</translation>
    </message>
    <message>
        <source>Processed :</source>
        <translation>Traités :</translation>
    </message>
    <message>
        <source>Stack :</source>
        <translation>Pile :</translation>
    </message>
    <message>
        <source>%1 files handled, %2 found so far; still looking for files</source>
        <translation>%1 fichiers traités, %2 trouvés jusqu&apos;ici ; la recherche de fichiers continue</translation>
    </message>
    <message>
        <source>stopped: %1 of %2 files handled</source>
        <translation>arrêtée : %1 fichiers traités sur %2</translation>
    </message>
    <message>
        <source>%1 of %2 files</source>
        <translation>%1 fichiers sur %2</translation>
    </message>
    <message>
        <source>remaining time: %1</source>
        <translation>temps restant : %1</translation>
    </message>
    <message>
        <source>less than a minute</source>
        <translation>moins d&apos;une minute</translation>
    </message>
    <message>
        <source>about %1 min</source>
        <translation>environ %1 min</translation>
    </message>
    <message>
        <source>about %1 h %2 min</source>
        <translation>environ %1 h %2 min</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_ESP</name>
    <message>
        <source>Extended Scan Properties</source>
        <translation>Propriétés d&apos;analyse étendues</translation>
    </message>
    <message>
        <source>use extended scan properties</source>
        <translation>utiliser les propriétés d&apos;analyse étendues</translation>
    </message>
    <message>
        <source>Imagesize</source>
        <translation>Taille d&apos;image</translation>
    </message>
    <message>
        <source>This setting enables you to skip too small pictures, e.g. Thumbnails, which should not be compared and therefore don&apos;t have to be scanned and analyzed.</source>
        <translation>Ce paramètre permet d&apos;ignorer les images trop petites, par exemple les miniatures, qui ne doivent pas être comparées et n&apos;ont donc pas besoin d&apos;être analysées.</translation>
    </message>
    <message>
        <source>Width  [ x ] :</source>
        <translation>Largeur  [ x ] :</translation>
    </message>
    <message>
        <source>Pixel</source>
        <translation>Pixels</translation>
    </message>
    <message>
        <source>Height  [ y ] :</source>
        <translation>Hauteur  [ y ] :</translation>
    </message>
    <message>
        <source>Total :</source>
        <translation>Total :</translation>
    </message>
    <message>
        <source>Pictures must have the minimum width AND minimum height to be scanned.</source>
        <translation>Pour être analysées, les images doivent avoir la largeur minimale ET la hauteur minimale.</translation>
    </message>
    <message>
        <source>Pictures must consist at least of the entered number of pixels.</source>
        <translation>Les images doivent compter au moins le nombre de pixels indiqué.</translation>
    </message>
    <message>
        <source>Apply settings on current database</source>
        <translation>Appliquer les paramètres à la base actuelle</translation>
    </message>
    <message>
        <source>when you click apply, all images which don&apos;t meet the new settings are removed from the database</source>
        <translation>quand vous cliquez sur appliquer, toutes les images qui ne respectent pas les nouveaux paramètres sont retirées de la base de données</translation>
    </message>
    <message>
        <source>apply</source>
        <translation>appliquer</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>annuler</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Fehler</name>
    <message>
        <source>error protocol</source>
        <translation>journal des erreurs</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>send errors to developers...</source>
        <translation>envoyer les erreurs aux développeurs...</translation>
    </message>
    <message>
        <source>This will sequentially popup %1 error message windows, each giving you the opportunity to send a detailed error report to the developers of Paravis per internet.</source>
        <translation>Cela va ouvrir l&apos;une après l&apos;autre %1 fenêtres de message d&apos;erreur, chacune vous permettant d&apos;envoyer par Internet un rapport d&apos;erreur détaillé aux développeurs de Paravis.</translation>
    </message>
    <message>
        <source>Do you really want to proceed with this operation?</source>
        <translation>Voulez-vous vraiment poursuivre cette opération ?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Main</name>
    <message>
        <source>open database</source>
        <translation>ouvrir une base</translation>
    </message>
    <message>
        <source>opens an existing or a new database</source>
        <translation>ouvre une base de données existante ou nouvelle</translation>
    </message>
    <message>
        <source>create new database</source>
        <translation>créer une base</translation>
    </message>
    <message>
        <source>creates a new Database</source>
        <translation>crée une nouvelle base de données</translation>
    </message>
    <message>
        <source>close database</source>
        <translation>fermer la base</translation>
    </message>
    <message>
        <source>closes the active database</source>
        <translation>ferme la base de données active</translation>
    </message>
    <message>
        <source>use orphans</source>
        <translation>utiliser les orphelins</translation>
    </message>
    <message>
        <source>makes orphans visible for the search process</source>
        <translation>rend les orphelins visibles pour la recherche</translation>
    </message>
    <message>
        <source>stop process</source>
        <translation>interrompre</translation>
    </message>
    <message>
        <source>stops the current process as fast as possible</source>
        <translation>interrompt le traitement en cours au plus vite</translation>
    </message>
    <message>
        <source>scan pictures</source>
        <translation>analyser les images</translation>
    </message>
    <message>
        <source>scans the selected directories for new or changed pictures.</source>
        <translation>analyse les dossiers sélectionnés à la recherche d&apos;images nouvelles ou modifiées.</translation>
    </message>
    <message>
        <source>select directory</source>
        <translation>choisir un dossier</translation>
    </message>
    <message>
        <source>selects the directory which should be scanned for files</source>
        <translation>choisit le dossier dont les fichiers seront analysés</translation>
    </message>
    <message>
        <source>use extended scan properties</source>
        <translation>utiliser les propriétés d&apos;analyse étendues</translation>
    </message>
    <message>
        <source>uses extended scan properties for the scan process</source>
        <translation>utilise les propriétés d&apos;analyse étendues pour l&apos;analyse</translation>
    </message>
    <message>
        <source>setup extended scan properties</source>
        <translation>configurer les propriétés d&apos;analyse étendues</translation>
    </message>
    <message>
        <source>displays the setup dialog for extended scan properties</source>
        <translation>affiche la boîte de configuration des propriétés d&apos;analyse étendues</translation>
    </message>
    <message>
        <source>database overview</source>
        <translation>aperçu de la base</translation>
    </message>
    <message>
        <source>displays an overview of all files in the database</source>
        <translation>affiche un aperçu de tous les fichiers de la base de données</translation>
    </message>
    <message>
        <source>search duplicates</source>
        <translation>rechercher les doublons</translation>
    </message>
    <message>
        <source>starts the search process for duplicates</source>
        <translation>lance la recherche des doublons</translation>
    </message>
    <message>
        <source>Reorganization</source>
        <translation>Réorganisation</translation>
    </message>
    <message>
        <source>removes orphaned files from the database</source>
        <translation>retire les fichiers orphelins de la base de données</translation>
    </message>
    <message>
        <source>link database</source>
        <translation>lier une base</translation>
    </message>
    <message>
        <source>links an additional database</source>
        <translation>lie une base de données supplémentaire</translation>
    </message>
    <message>
        <source>save combination</source>
        <translation>enregistrer la combinaison</translation>
    </message>
    <message>
        <source>saves the database combination</source>
        <translation>enregistre la combinaison de bases de données</translation>
    </message>
    <message>
        <source>deselect all</source>
        <translation>tout désélectionner</translation>
    </message>
    <message>
        <source>clear all selections</source>
        <translation>efface toutes les sélections</translation>
    </message>
    <message>
        <source>select subdirectories</source>
        <translation>sélectionner les sous-dossiers</translation>
    </message>
    <message>
        <source>selects all subdirectories of the selected one</source>
        <translation>sélectionne tous les sous-dossiers du dossier sélectionné</translation>
    </message>
    <message>
        <source>invert selection</source>
        <translation>inverser la sélection</translation>
    </message>
    <message>
        <source>toggles the selection for each directory</source>
        <translation>inverse la sélection de chaque dossier</translation>
    </message>
    <message>
        <source>remove directories</source>
        <translation>retirer les dossiers</translation>
    </message>
    <message>
        <source>remove selected directories from database</source>
        <translation>retire les dossiers sélectionnés de la base de données</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>program options and engine hosts</source>
        <translation>options du programme et hôtes de moteur</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>exits the program</source>
        <translation>quitte le programme</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>À &amp;propos...</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>opens the documentation</source>
        <translation>ouvre la documentation</translation>
    </message>
    <message>
        <source>1. open database</source>
        <translation>1. ouvrir une base</translation>
    </message>
    <message>
        <source>2. scan pictures</source>
        <translation>2. analyser les images</translation>
    </message>
    <message>
        <source>3. find duplicates</source>
        <translation>3. trouver les doublons</translation>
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
        <translation>Icône</translation>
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
        <translation>{aucune}</translation>
    </message>
    <message>
        <source>Paravis</source>
        <translation>Paravis</translation>
    </message>
    <message>
        <source>recognize %1 files</source>
        <translation>reconnaître les fichiers %1</translation>
    </message>
    <message>
        <source>Open an existing picture database, or create a new one. A database holds one record with a small colour fingerprint for every picture that was scanned into it.</source>
        <translation>Ouvrez une base de données d&apos;images existante ou créez-en une nouvelle. Une base de données contient, pour chaque image analysée, un enregistrement avec une petite empreinte de couleur.</translation>
    </message>
    <message>
        <source>Database :</source>
        <translation>Base de données :</translation>
    </message>
    <message>
        <source>! Database is opened in Read-Only Mode !</source>
        <translation>! Base de données ouverte en lecture seule !</translation>
    </message>
    <message>
        <source>Orphans are records whose picture file was not found when the database was opened. &quot;use orphans&quot; makes them visible for the search again.</source>
        <translation>Les orphelins sont les enregistrements dont le fichier image était introuvable à l&apos;ouverture de la base de données. « utiliser les orphelins » les rend à nouveau visibles pour la recherche.</translation>
    </message>
    <message>
        <source>Scan a folder for new or changed pictures. Unchanged pictures are skipped, so a second scan of the same folder is quick.</source>
        <translation>Analysez un dossier à la recherche d&apos;images nouvelles ou modifiées. Les images inchangées sont ignorées : une deuxième analyse du même dossier est donc rapide.</translation>
    </message>
    <message>
        <source> Directories </source>
        <translation> Dossiers </translation>
    </message>
    <message>
        <source>only scan pictures in this directory :</source>
        <translation>analyser seulement les images de ce dossier :</translation>
    </message>
    <message>
        <source>scan directories already included in the database for new pictures</source>
        <translation>analyser les dossiers déjà présents dans la base pour y trouver de nouvelles images</translation>
    </message>
    <message>
        <source>process subdirectories</source>
        <translation>traiter les sous-dossiers</translation>
    </message>
    <message>
        <source> Picture types </source>
        <translation> Types d&apos;image </translation>
    </message>
    <message>
        <source>Set the tolerances and search the database for similar pictures. The result window shows them in groups: look at them, mark the inferior copies and delete them.</source>
        <translation>Réglez les tolérances et recherchez les images similaires dans la base de données. La fenêtre des résultats les présente par groupes : examinez-les, marquez les copies de moindre qualité et supprimez-les.</translation>
    </message>
    <message>
        <source> Database overview </source>
        <translation> Aperçu de la base </translation>
    </message>
    <message>
        <source>Shows every picture of the database in one list.</source>
        <translation>Affiche toutes les images de la base de données dans une seule liste.</translation>
    </message>
    <message>
        <source> Link database </source>
        <translation> Lier une base </translation>
    </message>
    <message>
        <source>Adds the pictures of a further database to the open one, so that both are searched together. The combination is read-only.</source>
        <translation>Ajoute les images d&apos;une autre base de données à la base ouverte, afin de les rechercher ensemble. La combinaison est en lecture seule.</translation>
    </message>
    <message>
        <source> Save combination </source>
        <translation> Enregistrer la combinaison </translation>
    </message>
    <message>
        <source>Saves the list of linked databases as a combination file, which opens them all together next time.</source>
        <translation>Enregistre la liste des bases liées dans un fichier de combinaison, qui les ouvrira toutes ensemble la prochaine fois.</translation>
    </message>
    <message>
        <source> Reorganization </source>
        <translation> Réorganisation </translation>
    </message>
    <message>
        <source>Removes the records of pictures that no longer exist and rewrites the database file in path order.</source>
        <translation>Retire les enregistrements des images qui n&apos;existent plus et réécrit le fichier de la base de données dans l&apos;ordre des chemins.</translation>
    </message>
    <message>
        <source> Remove directories </source>
        <translation> Retirer des dossiers </translation>
    </message>
    <message>
        <source>Tick the directories whose records should be removed from the database. Their subdirectories stay unless they are ticked too.</source>
        <translation>Cochez les dossiers dont les enregistrements doivent être retirés de la base de données. Leurs sous-dossiers restent, sauf s&apos;ils sont cochés eux aussi.</translation>
    </message>
    <message>
        <source>Please enter password to restore the application:</source>
        <translation>Veuillez saisir le mot de passe pour restaurer l&apos;application :</translation>
    </message>
    <message>
        <source>unlock</source>
        <translation>déverrouiller</translation>
    </message>
    <message>
        <source>Statistic</source>
        <translation>Statistique</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Steps</source>
        <translation>Étapes</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>picture types</source>
        <translation>types d&apos;image</translation>
    </message>
    <message>
        <source>apply extended scan properties</source>
        <translation>appliquer les propriétés d&apos;analyse étendues</translation>
    </message>
    <message>
        <source>{Combination}</source>
        <translation>{Combinaison}</translation>
    </message>
    <message>
        <source>Could not load Database! (%1)</source>
        <translation>Impossible de charger la base de données ! (%1)</translation>
    </message>
    <message>
        <source>Select Paravis database :</source>
        <translation>Sélectionnez une base de données Paravis :</translation>
    </message>
    <message>
        <source>Paravis database (*.pvi *.PVI *.mpv *.MPV)</source>
        <translation>Base de données Paravis (*.pvi *.PVI *.mpv *.MPV)</translation>
    </message>
    <message>
        <source>%1 orphans have been unlocked.</source>
        <translation>%1 orphelins ont été réactivés.</translation>
    </message>
    <message>
        <source>Select a directory which should be scanned first!</source>
        <translation>Sélectionnez d&apos;abord le dossier à analyser !</translation>
    </message>
    <message>
        <source>Enter the directory which should be scanned first!</source>
        <translation>Saisissez d&apos;abord le dossier à analyser !</translation>
    </message>
    <message>
        <source>Select directory which should be scanned :</source>
        <translation>Sélectionnez le dossier à analyser :</translation>
    </message>
    <message>
        <source>The database will be reorganized after this process!</source>
        <translation>La base de données sera réorganisée après cette opération !</translation>
    </message>
    <message>
        <source>Do you want to continue?</source>
        <translation>Voulez-vous continuer ?</translation>
    </message>
    <message>
        <source>The database cannot be reorganized because its opened in read-only mode.</source>
        <translation>La base de données ne peut pas être réorganisée, car elle est ouverte en lecture seule.</translation>
    </message>
    <message>
        <source>Select Paravis database which should be linked :</source>
        <translation>Sélectionnez la base de données Paravis à lier :</translation>
    </message>
    <message>
        <source>Paravis database combination (*.mpv *.MPV)</source>
        <translation>Combinaison de bases Paravis (*.mpv *.MPV)</translation>
    </message>
    <message>
        <source>There is no directory selected in the list above!</source>
        <translation>Aucun dossier n&apos;est sélectionné dans la liste ci-dessus !</translation>
    </message>
    <message>
        <source>Following paths will be deleted from the database: &quot;%1&quot;.</source>
        <translation>Les chemins suivants seront retirés de la base de données : « %1 ».</translation>
    </message>
    <message>
        <source>Select all sub paths starting with following base path:</source>
        <translation>Sélectionner tous les sous-chemins qui commencent par le chemin de base suivant :</translation>
    </message>
    <message>
        <source>Protection</source>
        <translation>Protection</translation>
    </message>
    <message>
        <source>Please enter a password which will be required to restore the application:</source>
        <translation>Veuillez saisir un mot de passe qui sera demandé pour restaurer l&apos;application :</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Langue</translation>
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
        <translation>RAW d&apos;appareil photo</translation>
    </message>
    <message>
        <source>Another program is adding pictures to the database.</source>
        <translation>Un autre programme ajoute des images à la base de données.</translation>
    </message>
    <message>
        <source>Do you want to end its addition mode now?</source>
        <translation>Voulez-vous mettre fin à son mode d&apos;ajout maintenant ?</translation>
    </message>
    <message>
        <source>Database entries :</source>
        <translation>Entrées de la base :</translation>
    </message>
    <message>
        <source>Database size :</source>
        <translation>Taille de la base :</translation>
    </message>
    <message>
        <source>size of all indexed files :</source>
        <translation>Taille de tous les fichiers indexés :</translation>
    </message>
    <message>
        <source>orphans count :</source>
        <translation>Nombre d&apos;orphelins :</translation>
    </message>
    <message>
        <source>orphans size :</source>
        <translation>Taille des orphelins :</translation>
    </message>
    <message>
        <source>Creation Time :</source>
        <translation>Création :</translation>
    </message>
    <message>
        <source>Last Access Time :</source>
        <translation>Dernier accès :</translation>
    </message>
    <message>
        <source>Last Write Time :</source>
        <translation>Dernière écriture :</translation>
    </message>
    <message>
        <source>fast scan</source>
        <translation>analyse rapide</translation>
    </message>
    <message>
        <source>makes the thumbs from a reduced decode of the pictures: several times faster, the thumbs differ slightly</source>
        <translation>crée les vignettes à partir d&apos;un décodage réduit des images : plusieurs fois plus rapide, les vignettes diffèrent légèrement</translation>
    </message>
    <message>
        <source>Damaged databases were opened read-only; paravis-cli repair recovers their records:</source>
        <translation>Des bases de données endommagées ont été ouvertes en lecture seule ; paravis-cli repair récupère leurs enregistrements :</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is damaged: the record at byte %2 does not parse, and %3 bytes follow it.</source>
        <translation>« %1 » est endommagée : l&apos;enregistrement à l&apos;octet %2 est illisible, et %3 octets le suivent.</translation>
    </message>
    <message>
        <source>Repair it now? Yes writes the database anew with every record that can be recovered, keeps the damaged file as &quot;%1.damaged&quot; and opens the repaired database. No opens it read-only and leaves it as it is.</source>
        <translation>La réparer maintenant ? Oui réécrit la base de données avec chaque enregistrement récupérable, garde le fichier endommagé sous « %1.damaged » et ouvre la base réparée. Non l&apos;ouvre en lecture seule et la laisse telle quelle.</translation>
    </message>
    <message>
        <source>Could not repair the database! (%1)</source>
        <translation>Impossible de réparer la base de données ! (%1)</translation>
    </message>
    <message>
        <source>%1 records recovered, %2 damaged byte ranges skipped. The damaged file is kept as &quot;%3&quot;.</source>
        <translation>%1 enregistrements récupérés, %2 plages d&apos;octets endommagées ignorées. Le fichier endommagé est gardé sous « %3 ».</translation>
    </message>
    <message>
        <source>A database ended inside a record: the program or the computer stopped while it was written.</source>
        <translation>Une base de données se termine au milieu d&apos;un enregistrement : le programme ou l&apos;ordinateur s&apos;est arrêté pendant son écriture.</translation>
    </message>
    <message>
        <source>Recent databases</source>
        <translation>Bases récentes</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>Vider la liste</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no longer there; it has been taken off the list of recent databases.</source>
        <translation>« %1 » n&apos;existe plus ; elle a été retirée de la liste des bases récentes.</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: its incomplete last record (%2 bytes) was cut off and kept in &quot;%3&quot;.</source>
        <translation>« %1 » : son dernier enregistrement incomplet (%2 octets) a été coupé et conservé dans « %3 ».</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: its incomplete last record (%2 bytes) is left out; the database is open read-only, so the file stays as it is.</source>
        <translation>« %1 » : son dernier enregistrement incomplet (%2 octets) est laissé de côté ; la base de données est ouverte en lecture seule, le fichier reste donc tel quel.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Sorting...</source>
        <translation>Tri...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Recherche...</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Suppression...</translation>
    </message>
    <message>
        <source>Saving...</source>
        <translation>Enregistrement...</translation>
    </message>
    <message>
        <source>Combining...</source>
        <translation>Combinaison...</translation>
    </message>
    <message>
        <source>Scanning...</source>
        <translation>Analyse...</translation>
    </message>
    <message>
        <source>CRC check...</source>
        <translation>Contrôle CRC...</translation>
    </message>
    <message>
        <source>Moving...</source>
        <translation>Déplacement...</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>Copie...</translation>
    </message>
    <message>
        <source>Reading headers...</source>
        <translation>Lecture des en-têtes...</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Options</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>add</source>
        <translation>ajouter</translation>
    </message>
    <message>
        <source>adds an additional DCOM-Zoomwell-Server (select)</source>
        <translation>ajoute un serveur DCOM Zoomwell supplémentaire (sélection)</translation>
    </message>
    <message>
        <source>add manually</source>
        <translation>ajouter manuellement</translation>
    </message>
    <message>
        <source>remove</source>
        <translation>retirer</translation>
    </message>
    <message>
        <source>more Threads</source>
        <translation>plus de fils</translation>
    </message>
    <message>
        <source>fewer Threads</source>
        <translation>moins de fils</translation>
    </message>
    <message>
        <source>test</source>
        <translation>tester</translation>
    </message>
    <message>
        <source>apply</source>
        <translation>appliquer</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>annuler</translation>
    </message>
    <message>
        <source>move faulty picture files into the following directory</source>
        <translation>déplacer les fichiers image défectueux dans le dossier suivant</translation>
    </message>
    <message>
        <source>ask for password when minimizing or restoring the application</source>
        <translation>demander un mot de passe à la réduction ou à la restauration de l&apos;application</translation>
    </message>
    <message>
        <source>Miscellaneous</source>
        <translation>Divers</translation>
    </message>
    <message>
        <source>Threads</source>
        <translation>Fils d&apos;exécution</translation>
    </message>
    <message>
        <source>Select the directory to which faulty images should be moved to:</source>
        <translation>Sélectionnez le dossier où déplacer les images défectueuses :</translation>
    </message>
    <message>
        <source> Filing </source>
        <translation> Classement </translation>
    </message>
    <message>
        <source>moves undecodable imagefiles to the specified directory</source>
        <translation>déplace les fichiers image indécodables dans le dossier indiqué</translation>
    </message>
    <message>
        <source> Protection </source>
        <translation> Protection </translation>
    </message>
    <message>
        <source> Memory Management </source>
        <translation> Gestion de la mémoire </translation>
    </message>
    <message>
        <source>slower</source>
        <translation>plus lent</translation>
    </message>
    <message>
        <source>less consuming</source>
        <translation>moins gourmand</translation>
    </message>
    <message>
        <source>faster</source>
        <translation>plus rapide</translation>
    </message>
    <message>
        <source>more consuming</source>
        <translation>plus gourmand</translation>
    </message>
    <message>
        <source>changes to this value take effect when a new db is loaded (requires unload of current db)</source>
        <translation>une modification de cette valeur prend effet au prochain chargement d&apos;une base (la base actuelle doit être fermée)</translation>
    </message>
    <message>
        <source>Machine</source>
        <translation>Machine</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Machines :</source>
        <translation>Machines :</translation>
    </message>
    <message>
        <source>Threads :</source>
        <translation>Fils :</translation>
    </message>
    <message>
        <source>Speed :</source>
        <translation>Vitesse :</translation>
    </message>
    <message>
        <source>RAM :</source>
        <translation>RAM :</translation>
    </message>
    <message>
        <source>Token file:</source>
        <translation>Fichier de jeton :</translation>
    </message>
    <message>
        <source>CA file:</source>
        <translation>Fichier CA :</translation>
    </message>
    <message>
        <source>Define Zoomwell-Server</source>
        <translation>Définir le serveur Zoomwell</translation>
    </message>
    <message>
        <source>Enter machinename or IP address :</source>
        <translation>Saisissez le nom de la machine ou l&apos;adresse IP :</translation>
    </message>
    <message>
        <source>GHz</source>
        <translation>GHz</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>Path map</source>
        <translation>Correspondance de chemins</translation>
    </message>
    <message>
        <source>For an engine host that sees this computer&apos;s pictures on shared storage: LOCAL:REMOTE, the folder here and the same folder on the host (which must allow it with --allow-read). The host reads the pictures below it itself instead of receiving them. Double-click it or press F2 to edit.</source>
        <translation>Pour un hôte de moteurs qui voit les images de cet ordinateur sur un stockage partagé : LOCAL:DISTANT, le dossier ici et le même dossier sur l&apos;hôte (qui doit l&apos;autoriser avec --allow-read). L&apos;hôte lit lui-même les images qui s&apos;y trouvent au lieu de les recevoir. Double-cliquer ou appuyer sur F2 pour modifier.</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Result</name>
    <message>
        <source>grouped</source>
        <translation>groupé</translation>
    </message>
    <message>
        <source>compresses the groups</source>
        <translation>condense les groupes</translation>
    </message>
    <message>
        <source>quality check</source>
        <translation>contrôle qualité</translation>
    </message>
    <message>
        <source>deselect</source>
        <translation>démarquer</translation>
    </message>
    <message>
        <source>deselects all files which are marked for deletetion</source>
        <translation>retire la marque de suppression de tous les fichiers</translation>
    </message>
    <message>
        <source>overkill</source>
        <translation>élaguer</translation>
    </message>
    <message>
        <source>marks all files, except the first one per group, to be deleted</source>
        <translation>marque pour suppression tous les fichiers, sauf le premier de chaque groupe</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>supprimer</translation>
    </message>
    <message>
        <source>all marked files will be deleted</source>
        <translation>tous les fichiers marqués seront supprimés</translation>
    </message>
    <message>
        <source>delete permanently...</source>
        <translation>supprimer définitivement...</translation>
    </message>
    <message>
        <source>all marked files will be deleted for good, not moved to the trash</source>
        <translation>tous les fichiers marqués seront supprimés définitivement, sans passer par la corbeille</translation>
    </message>
    <message>
        <source>move...</source>
        <translation>déplacer...</translation>
    </message>
    <message>
        <source>all marked files will be moved to a directory of your choice</source>
        <translation>tous les fichiers marqués seront déplacés dans un dossier de votre choix</translation>
    </message>
    <message>
        <source>copy...</source>
        <translation>copier...</translation>
    </message>
    <message>
        <source>all marked files will be copied to a directory of your choice</source>
        <translation>tous les fichiers marqués seront copiés dans un dossier de votre choix</translation>
    </message>
    <message>
        <source>remove selected file from crc blacklist</source>
        <translation>retirer le fichier sélectionné de la liste noire CRC</translation>
    </message>
    <message>
        <source>removes this entry from the crc blacklist</source>
        <translation>retire cette entrée de la liste noire CRC</translation>
    </message>
    <message>
        <source>toggle &quot;to delete&quot;-status</source>
        <translation>basculer le statut « à supprimer »</translation>
    </message>
    <message>
        <source>marks the selected file(s) to be deleted</source>
        <translation>marque le ou les fichiers sélectionnés pour suppression</translation>
    </message>
    <message>
        <source>remove group from list</source>
        <translation>retirer le groupe de la liste</translation>
    </message>
    <message>
        <source>export result to file</source>
        <translation>exporter le résultat dans un fichier</translation>
    </message>
    <message>
        <source>select all</source>
        <translation>tout sélectionner</translation>
    </message>
    <message>
        <source>hide picture</source>
        <translation>masquer l&apos;image</translation>
    </message>
    <message>
        <source>hides the displayed picture</source>
        <translation>masque l&apos;image affichée</translation>
    </message>
    <message>
        <source>display JPEG&apos;s in full size</source>
        <translation>afficher les JPEG en taille réelle</translation>
    </message>
    <message>
        <source>display JPEG&apos;s in half size</source>
        <translation>afficher les JPEG à la moitié de leur taille</translation>
    </message>
    <message>
        <source>display JPEG&apos;s in quarter size</source>
        <translation>afficher les JPEG au quart de leur taille</translation>
    </message>
    <message>
        <source>display JPEG&apos;s in eighth size</source>
        <translation>afficher les JPEG au huitième de leur taille</translation>
    </message>
    <message>
        <source>zoom on mousewheel scroll</source>
        <translation>zoomer avec la molette de la souris</translation>
    </message>
    <message>
        <source>Auto Leveling</source>
        <translation>Niveaux automatiques</translation>
    </message>
    <message>
        <source>automatic color balance</source>
        <translation>équilibrage automatique des couleurs</translation>
    </message>
    <message>
        <source>save picture</source>
        <translation>enregistrer l&apos;image</translation>
    </message>
    <message>
        <source>saves the picture as JPEG</source>
        <translation>enregistre l&apos;image au format JPEG</translation>
    </message>
    <message>
        <source>open with default application</source>
        <translation>ouvrir avec l&apos;application par défaut</translation>
    </message>
    <message>
        <source>minimize</source>
        <translation>réduire</translation>
    </message>
    <message>
        <source>minimizes the program</source>
        <translation>réduit le programme</translation>
    </message>
    <message>
        <source>stop process</source>
        <translation>interrompre</translation>
    </message>
    <message>
        <source>stops the current process</source>
        <translation>interrompt le traitement en cours</translation>
    </message>
    <message>
        <source>back</source>
        <translation>retour</translation>
    </message>
    <message>
        <source>closes the window and cancels the current process if there is one</source>
        <translation>ferme la fenêtre et annule le traitement en cours, s&apos;il y en a un</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorité</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Minimale</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>Inférieure</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message>
        <source>Higher</source>
        <translation>Supérieure</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Haute</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <source>thumb size</source>
        <translation>taille des vignettes</translation>
    </message>
    <message>
        <source> Sort by </source>
        <translation> Trier par </translation>
    </message>
    <message>
        <source>path + filename</source>
        <translation>chemin + nom de fichier</translation>
    </message>
    <message>
        <source>file date</source>
        <translation>date du fichier</translation>
    </message>
    <message>
        <source>file size</source>
        <translation>taille du fichier</translation>
    </message>
    <message>
        <source>picture -type/-size</source>
        <translation>type/taille de l&apos;image</translation>
    </message>
    <message>
        <source>width &amp;&amp; height</source>
        <translation>largeur &amp;&amp; hauteur</translation>
    </message>
    <message>
        <source>CRC32</source>
        <translation>CRC32</translation>
    </message>
    <message>
        <source>Date   |  CRC  |   Size</source>
        <translation>Date   |  CRC  |   Taille</translation>
    </message>
    <message>
        <source>Duplicates</source>
        <translation>Doublons</translation>
    </message>
    <message>
        <source>Database - overview</source>
        <translation>Base de données - aperçu</translation>
    </message>
    <message>
        <source>Loading image ...</source>
        <translation>Chargement de l&apos;image ...</translation>
    </message>
    <message>
        <source>Select file to export result data</source>
        <translation>Choisissez le fichier où exporter le résultat</translation>
    </message>
    <message>
        <source>Text files</source>
        <translation>Fichiers texte</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; exists already.
Do you want to replace it?</source>
        <translation>Le fichier « %1 » existe déjà.
Voulez-vous le remplacer ?</translation>
    </message>
    <message>
        <source>The result was exported to &quot;%1&quot;.</source>
        <translation>Le résultat a été exporté vers « %1 ».</translation>
    </message>
    <message>
        <source>Move the marked files to</source>
        <translation>Déplacer les fichiers marqués vers</translation>
    </message>
    <message>
        <source>Copy the marked files to</source>
        <translation>Copier les fichiers marqués vers</translation>
    </message>
    <message>
        <source>The files will be deleted permanently: they do not go to the trash and cannot be restored.</source>
        <translation>Les fichiers seront supprimés définitivement : ils ne vont pas dans la corbeille et ne pourront pas être restaurés.</translation>
    </message>
    <message numerus="yes">
        <source>Every picture of %n group(s) is marked: these groups would lose every copy.
Do you really want to delete all of them?</source>
        <translation>
            <numerusform>Toutes les images de %n groupe sont marquées : ce groupe perdrait toutes ses copies.
Voulez-vous vraiment les supprimer toutes ?</numerusform>
            <numerusform>Toutes les images de %n groupes sont marquées : ces groupes perdraient toutes leurs copies.
Voulez-vous vraiment les supprimer toutes ?</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2 files not done, see the error protocol</source>
        <translation>%1 fichiers sur %2 non traités, voir le journal des erreurs</translation>
    </message>
    <message>
        <source>Nothing was done, see the error protocol</source>
        <translation>Rien n&apos;a été fait, voir le journal des erreurs</translation>
    </message>
    <message>
        <source>The system refused the priority &quot;%1&quot;</source>
        <translation>Le système a refusé la priorité « %1 »</translation>
    </message>
    <message>
        <source>JPEG size 1:1</source>
        <translation>Taille JPEG 1:1</translation>
    </message>
    <message>
        <source>JPEG size 1:2</source>
        <translation>Taille JPEG 1:2</translation>
    </message>
    <message>
        <source>JPEG size 1:4</source>
        <translation>Taille JPEG 1:4</translation>
    </message>
    <message>
        <source>JPEG size 1:8</source>
        <translation>Taille JPEG 1:8</translation>
    </message>
    <message>
        <source>%1 groups (%2 files)</source>
        <translation>%1 groupes (%2 fichiers)</translation>
    </message>
    <message>
        <source>not a duplicate</source>
        <translation>pas un doublon</translation>
    </message>
    <message>
        <source>the selected pictures are not duplicates of each other: later searches leave them apart</source>
        <translation>les images sélectionnées ne sont pas des doublons l&apos;une de l&apos;autre : les recherches suivantes les séparent</translation>
    </message>
    <message>
        <source>1 pair declared not duplicates left out</source>
        <translation>1 paire déclarée sans doublon écartée</translation>
    </message>
    <message>
        <source>%1 pairs declared not duplicates left out</source>
        <translation>%1 paires déclarées sans doublon écartées</translation>
    </message>
    <message>
        <source>Select two or more different pictures first.</source>
        <translation>Sélectionnez d&apos;abord au moins deux images différentes.</translation>
    </message>
    <message>
        <source>1 pair declared not duplicates; later searches leave it apart</source>
        <translation>1 paire déclarée sans doublon ; les recherches suivantes la séparent</translation>
    </message>
    <message>
        <source>%1 pairs declared not duplicates; later searches leave them apart</source>
        <translation>%1 paires déclarées sans doublon ; les recherches suivantes les séparent</translation>
    </message>
    <message>
        <source>fit</source>
        <translation>ajuster</translation>
    </message>
    <message>
        <source>fit the picture into the view</source>
        <translation>ajuste l&apos;image à la vue</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100 %</translation>
    </message>
    <message>
        <source>show the picture at its real size</source>
        <translation>affiche l&apos;image à sa taille réelle</translation>
    </message>
    <message>
        <source>picture thumbnails</source>
        <translation>miniatures des images</translation>
    </message>
    <message>
        <source>shows a small picture of each file beside its thumb</source>
        <translation>affiche une petite image de chaque fichier à côté de sa vignette</translation>
    </message>
    <message>
        <source>Pictures in reference folders were left unmarked</source>
        <translation>Les images des dossiers de référence sont restées non marquées</translation>
    </message>
    <message numerus="yes">
        <source>%n picture(s) in reference folders cannot be marked</source>
        <translation>
            <numerusform>%n image d&apos;un dossier de référence ne peut pas être marquée</numerusform>
            <numerusform>%n images de dossiers de référence ne peuvent pas être marquées</numerusform>
        </translation>
    </message>
    <message>
        <source>mark by rule...</source>
        <translation>marquer selon des règles...</translation>
    </message>
    <message>
        <source>marks all files but the one per group the rules choose to keep</source>
        <translation>marque tous les fichiers sauf celui de chaque groupe que les règles choisissent de garder</translation>
    </message>
    <message>
        <source>replace by hard link</source>
        <translation>remplacer par un lien physique</translation>
    </message>
    <message>
        <source>replaces each marked exact copy by a hard link to the kept copy</source>
        <translation>remplace chaque copie exacte marquée par un lien physique vers la copie gardée</translation>
    </message>
    <message>
        <source>replace by symbolic link</source>
        <translation>remplacer par un lien symbolique</translation>
    </message>
    <message>
        <source>replaces each marked exact copy by a symbolic link to the kept copy</source>
        <translation>remplace chaque copie exacte marquée par un lien symbolique vers la copie gardée</translation>
    </message>
    <message>
        <source>Reading the picture headers was stopped: nothing was marked</source>
        <translation>La lecture des en-têtes des images a été arrêtée : rien n&apos;a été marqué</translation>
    </message>
    <message>
        <source>The rules mark no picture</source>
        <translation>Les règles ne marquent aucune image</translation>
    </message>
    <message>
        <source>%1 pictures in %2 groups will be marked.
Do you want to mark them?</source>
        <translation>%1 images dans %2 groupes seront marquées.
Voulez-vous les marquer ?</translation>
    </message>
    <message>
        <source>%1 pictures in %2 groups marked by the rules</source>
        <translation>%1 images dans %2 groupes marquées selon les règles</translation>
    </message>
    <message>
        <source>No file is marked</source>
        <translation>Aucun fichier n&apos;est marqué</translation>
    </message>
    <message numerus="yes">
        <source>%n marked file(s) will be replaced by hard links to the kept copy of their group.
Do you really want to proceed with this operation?</source>
        <translation>
            <numerusform>%n fichier marqué sera remplacé par un lien physique vers la copie gardée de son groupe.
Voulez-vous vraiment continuer ?</numerusform>
            <numerusform>%n fichiers marqués seront remplacés par des liens physiques vers la copie gardée de leur groupe.
Voulez-vous vraiment continuer ?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n marked file(s) will be replaced by symbolic links to the kept copy of their group.
Do you really want to proceed with this operation?</source>
        <translation>
            <numerusform>%n fichier marqué sera remplacé par un lien symbolique vers la copie gardée de son groupe.
Voulez-vous vraiment continuer ?</numerusform>
            <numerusform>%n fichiers marqués seront remplacés par des liens symboliques vers la copie gardée de leur groupe.
Voulez-vous vraiment continuer ?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) replaced by hard links</source>
        <translation>
            <numerusform>%n fichier remplacé par un lien physique</numerusform>
            <numerusform>%n fichiers remplacés par des liens physiques</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) replaced by symbolic links</source>
        <translation>
            <numerusform>%n fichier remplacé par un lien symbolique</numerusform>
            <numerusform>%n fichiers remplacés par des liens symboliques</numerusform>
        </translation>
    </message>
    <message>
        <source>undo: %1</source>
        <translation>annuler : %1</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>annuler</translation>
    </message>
    <message>
        <source>overkill (%1 marks)</source>
        <translation>élaguer (%1 marques)</translation>
    </message>
    <message>
        <source>toggle marks (%1)</source>
        <translation>basculer les marques (%1)</translation>
    </message>
    <message>
        <source>deselect (%1 marks)</source>
        <translation>démarquer (%1 marques)</translation>
    </message>
    <message>
        <source>mark by rule (%1 marks)</source>
        <translation>marquer selon les règles (%1 marques)</translation>
    </message>
    <message>
        <source>takes back the last mark, delete, move or copy</source>
        <translation>annule la dernière marque, suppression, copie ou le dernier déplacement</translation>
    </message>
    <message>
        <source>undone: %1</source>
        <translation>annulé : %1</translation>
    </message>
    <message>
        <source>delete 1 file</source>
        <translation>supprimer 1 fichier</translation>
    </message>
    <message>
        <source>delete %1 files</source>
        <translation>supprimer %1 fichiers</translation>
    </message>
    <message>
        <source>move 1 file</source>
        <translation>déplacer 1 fichier</translation>
    </message>
    <message>
        <source>move %1 files</source>
        <translation>déplacer %1 fichiers</translation>
    </message>
    <message>
        <source>copy 1 file</source>
        <translation>copier 1 fichier</translation>
    </message>
    <message>
        <source>copy %1 files</source>
        <translation>copier %1 fichiers</translation>
    </message>
    <message>
        <source>link 1 file</source>
        <translation>lier 1 fichier</translation>
    </message>
    <message>
        <source>link %1 files</source>
        <translation>lier %1 fichiers</translation>
    </message>
    <message>
        <source>%1 of %2 files restored</source>
        <translation>%1 fichiers sur %2 restaurés</translation>
    </message>
    <message>
        <source>The last review of this database cannot be resumed:
%1</source>
        <translation>Le dernier examen de cette base de données ne peut pas être repris :
%1</translation>
    </message>
    <message>
        <source>The database changed since its last review, which cannot be resumed.
Do you want to search again?</source>
        <translation>La base de données a changé depuis son dernier examen, qui ne peut donc pas être repris.
Voulez-vous relancer la recherche ?</translation>
    </message>
    <message>
        <source>Resume the last review of this database?
%1 rows, %2 of them marked.</source>
        <translation>Reprendre le dernier examen de cette base de données ?
%1 lignes, dont %2 marquées.</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) of the review are no longer in the database</source>
        <translation>
            <numerusform>%n ligne de l&apos;examen n&apos;est plus dans la base de données</numerusform>
            <numerusform>%n lignes de l&apos;examen ne sont plus dans la base de données</numerusform>
        </translation>
    </message>
    <message>
        <source>quality check: unmark (%1)</source>
        <translation>contrôle qualité : démarquer (%1)</translation>
    </message>
    <message>
        <source>quality check: mark (%1)</source>
        <translation>contrôle qualité : marquer (%1)</translation>
    </message>
    <message>
        <source>remove group (%1 rows)</source>
        <translation>retirer le groupe (%1 lignes)</translation>
    </message>
    <message>
        <source>The list changed since the group was removed: it is not put back</source>
        <translation>La liste a changé depuis que le groupe a été retiré : il n&apos;est pas remis</translation>
    </message>
    <message>
        <source>next group</source>
        <translation>groupe suivant</translation>
    </message>
    <message>
        <source>previous group</source>
        <translation>groupe précédent</translation>
    </message>
    <message>
        <source>keep this one</source>
        <translation>garder celle-ci</translation>
    </message>
    <message>
        <source>marks the other pictures of the group to be deleted</source>
        <translation>marque les autres images du groupe pour suppression</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>agrandir</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>réduire</translation>
    </message>
    <message>
        <source>zoom to fit</source>
        <translation>ajuster</translation>
    </message>
    <message>
        <source>keys</source>
        <translation>touches</translation>
    </message>
    <message>
        <source>keep one (%1 marks)</source>
        <translation>garder une image (%1 marques)</translation>
    </message>
    <message>
        <source>metadata</source>
        <translation>métadonnées</translation>
    </message>
    <message>
        <source>shows the picture&apos;s metadata beside that of the first picture of its group</source>
        <translation>affiche les métadonnées de l&apos;image à côté de celles de la première image de son groupe</translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_ScanStats</name>
    <message>
        <source>Scan statistics</source>
        <translation>Statistiques d&apos;analyse</translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation>journal des erreurs</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The scan was stopped: the numbers cover the files handled until then.</source>
        <translation>L&apos;analyse a été interrompue : les chiffres portent sur les fichiers traités jusque-là.</translation>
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
        <translation>Version : %1</translation>
    </message>
</context>
<context>
    <name>paravis::Tfra_QualityPreview</name>
    <message>
        <source>kill this one</source>
        <translation>supprimer celle-ci</translation>
    </message>
    <message>
        <source>marks this file to be deleted</source>
        <translation>marque ce fichier pour suppression</translation>
    </message>
    <message>
        <source>remove only</source>
        <translation>retirer seulement</translation>
    </message>
    <message>
        <source>removes this image only from the group</source>
        <translation>retire seulement cette image du groupe</translation>
    </message>
    <message>
        <source>later</source>
        <translation>plus tard</translation>
    </message>
    <message>
        <source>places this image at the end of the grouplist</source>
        <translation>place cette image à la fin de la liste du groupe</translation>
    </message>
    <message>
        <source>remove borders</source>
        <translation>retirer les bords</translation>
    </message>
    <message>
        <source>removes borders from this image</source>
        <translation>retire les bords de cette image</translation>
    </message>
    <message>
        <source>autoleveling</source>
        <translation>niveaux automatiques</translation>
    </message>
    <message>
        <source>autolevels this image</source>
        <translation>ajuste automatiquement les niveaux de cette image</translation>
    </message>
    <message>
        <source>greyscale</source>
        <translation>niveaux de gris</translation>
    </message>
    <message>
        <source>displays the image as greyscale</source>
        <translation>affiche l&apos;image en niveaux de gris</translation>
    </message>
    <message>
        <source>equal CRC</source>
        <translation>CRC identique</translation>
    </message>
    <message>
        <source>stretched</source>
        <translation>étirée</translation>
    </message>
    <message>
        <source>Local Zoomwell-Version is outdated!</source>
        <translation>La version locale de Zoomwell est dépassée !</translation>
    </message>
    <message>
        <source>Local bidirectional Zoomwell-Communication not possible!</source>
        <translation>Communication locale bidirectionnelle avec Zoomwell impossible !</translation>
    </message>
    <message>
        <source>shown %1</source>
        <translation>affichée %1</translation>
    </message>
    <message>
        <source>proportions differ from the reference</source>
        <translation>proportions différentes de l&apos;image de référence</translation>
    </message>
</context>
<context>
    <name>paravis::Tfrm_ErrorMessage</name>
    <message>
        <source>Double click copies this text.</source>
        <translation>Un double-clic copie ce texte.</translation>
    </message>
    <message>
        <source>Simple Error Message</source>
        <translation>Message d&apos;erreur simple</translation>
    </message>
    <message>
        <source>Detailled Error Backtrace</source>
        <translation>Trace d&apos;erreur détaillée</translation>
    </message>
    <message>
        <source>send error report (via internet)</source>
        <translation>envoyer le rapport d&apos;erreur (par Internet)</translation>
    </message>
    <message>
        <source>Save report...</source>
        <translation>Enregistrer le rapport...</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fehler beim Versenden des Fehlerreports! (Vorraussetzung ist eine bestehende Internetverbindung!)</source>
        <translation>Erreur lors de l&apos;envoi du rapport d&apos;erreur ! (Une connexion Internet active est nécessaire !)</translation>
    </message>
    <message>
        <source>No answer within %1 s.</source>
        <translation>Pas de réponse en %1 s.</translation>
    </message>
    <message>
        <source>The server answered %1.</source>
        <translation>Le serveur a répondu %1.</translation>
    </message>
    <message>
        <source>Error reports (*.json)</source>
        <translation>Rapports d&apos;erreur (*.json)</translation>
    </message>
    <message>
        <source>The report could not be written to &quot;%1&quot;:
%2</source>
        <translation>Impossible d&apos;écrire le rapport dans « %1 » :
%2</translation>
    </message>
</context>
<context>
    <name>paravis::Tfrm_QualityCheck</name>
    <message>
        <source>Zoomwell did not answer</source>
        <translation>Zoomwell n&apos;a pas répondu</translation>
    </message>
    <message>
        <source>Quality check</source>
        <translation>Contrôle qualité</translation>
    </message>
    <message>
        <source>Quality check (%1 pictures in current group)</source>
        <translation>Contrôle qualité (%1 images dans le groupe courant)</translation>
    </message>
    <message>
        <source>same size</source>
        <translation>même taille</translation>
    </message>
    <message>
        <source>zooms both images to the greatest dimension in common</source>
        <translation>agrandit les deux images à la plus grande dimension commune</translation>
    </message>
    <message>
        <source>x 0.7</source>
        <translation>x 0,7</translation>
    </message>
    <message>
        <source>zooms both images by 70.71% (bisects the amount of pixels)</source>
        <translation>zoome les deux images à 70,71 % (divise le nombre de pixels par deux)</translation>
    </message>
    <message>
        <source>x 1.41</source>
        <translation>x 1,41</translation>
    </message>
    <message>
        <source>zooms both images by 141.421% (doubles the amount of pixels)</source>
        <translation>zoome les deux images à 141,421 % (double le nombre de pixels)</translation>
    </message>
    <message>
        <source>best fit</source>
        <translation>ajuster</translation>
    </message>
    <message>
        <source>zooms both images to the greatest viewable size</source>
        <translation>zoome les deux images à la plus grande taille visible</translation>
    </message>
    <message>
        <source>crop borders</source>
        <translation>rogner les bords</translation>
    </message>
    <message>
        <source>removes unneccessary borders from the images</source>
        <translation>retire les bords inutiles des images</translation>
    </message>
    <message>
        <source>autolevel</source>
        <translation>niveaux auto</translation>
    </message>
    <message>
        <source>applys color-autoleveling on both images</source>
        <translation>ajuste automatiquement les niveaux de couleur des deux images</translation>
    </message>
    <message>
        <source>reset</source>
        <translation>réinitialiser</translation>
    </message>
    <message>
        <source>reloads the images from the original files</source>
        <translation>recharge les images depuis les fichiers d&apos;origine</translation>
    </message>
    <message>
        <source>difference</source>
        <translation>différence</translation>
    </message>
    <message>
        <source>prev. group</source>
        <translation>groupe préc.</translation>
    </message>
    <message>
        <source>redisplays the previous group</source>
        <translation>réaffiche le groupe précédent</translation>
    </message>
    <message>
        <source>next group</source>
        <translation>groupe suiv.</translation>
    </message>
    <message>
        <source>skips the current group</source>
        <translation>passe le groupe courant</translation>
    </message>
    <message>
        <source>back</source>
        <translation>retour</translation>
    </message>
    <message>
        <source>closes this window</source>
        <translation>ferme cette fenêtre</translation>
    </message>
    <message>
        <source>sort by similarity</source>
        <translation>trier par ressemblance</translation>
    </message>
    <message>
        <source>show as left image</source>
        <translation>afficher comme image de gauche</translation>
    </message>
    <message>
        <source>show as right image</source>
        <translation>afficher comme image de droite</translation>
    </message>
    <message>
        <source>copy group to directory...</source>
        <translation>copier le groupe dans un dossier...</translation>
    </message>
    <message>
        <source>copies all files of the current group to a choosable directory</source>
        <translation>copie tous les fichiers du groupe courant dans un dossier au choix</translation>
    </message>
    <message>
        <source>shows thumbnails of all pictures in current group</source>
        <translation>montre les vignettes de toutes les images du groupe courant</translation>
    </message>
    <message>
        <source>Checking files...</source>
        <translation>Vérification des fichiers...</translation>
    </message>
    <message>
        <source>Preparing Quality Preview</source>
        <translation>Préparation de l&apos;aperçu qualité</translation>
    </message>
    <message>
        <source>Overlay</source>
        <translation>Superposition</translation>
    </message>
    <message>
        <source>Scaling images...</source>
        <translation>Mise à l&apos;échelle des images...</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Différence</translation>
    </message>
    <message>
        <source>Sorting...</source>
        <translation>Tri...</translation>
    </message>
    <message>
        <source>metadata</source>
        <translation>métadonnées</translation>
    </message>
    <message>
        <source>shows the metadata of both pictures side by side</source>
        <translation>affiche côte à côte les métadonnées des deux images</translation>
    </message>
    <message>
        <source>flip</source>
        <translation>alterner</translation>
    </message>
    <message>
        <source>one picture in one pane: hold Space or the mouse button to see the other at the same place</source>
        <translation>une image dans un volet : maintenir Espace ou le bouton de la souris pour voir l&apos;autre au même endroit</translation>
    </message>
    <message>
        <source>split</source>
        <translation>partager</translation>
    </message>
    <message>
        <source>the right picture left of the divider, the left picture right of it; drag the divider</source>
        <translation>l&apos;image de droite à gauche du séparateur, l&apos;image de gauche à sa droite ; faites glisser le séparateur</translation>
    </message>
    <message>
        <source>swap</source>
        <translation>échanger</translation>
    </message>
    <message>
        <source>exchanges the left and the right picture</source>
        <translation>échange l&apos;image de gauche et celle de droite</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>agrandir</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>réduire</translation>
    </message>
    <message>
        <source>zoom to fit</source>
        <translation>ajuster</translation>
    </message>
    <message>
        <source>keep the left picture</source>
        <translation>garder l&apos;image de gauche</translation>
    </message>
    <message>
        <source>marks the other pictures of the group to be deleted</source>
        <translation>marque les autres images du groupe pour suppression</translation>
    </message>
    <message>
        <source>mark the right picture</source>
        <translation>marquer l&apos;image de droite</translation>
    </message>
    <message>
        <source>next picture</source>
        <translation>image suivante</translation>
    </message>
    <message>
        <source>previous picture</source>
        <translation>image précédente</translation>
    </message>
    <message>
        <source>keys</source>
        <translation>touches</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>annuler</translation>
    </message>
    <message>
        <source>takes back the last step of the result window</source>
        <translation>annule la dernière étape de la fenêtre des résultats</translation>
    </message>
    <message>
        <source>undo: %1</source>
        <translation>annuler : %1</translation>
    </message>
</context>
<context>
    <name>paravis::scaler_ui::TFrm_Main</name>
    <message>
        <source>main datamodule</source>
        <translation>module de données principal</translation>
    </message>
    <message>
        <source>main form</source>
        <translation>fenêtre principale</translation>
    </message>
    <message>
        <source>progress form</source>
        <translation>fenêtre de progression</translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation>journal des erreurs</translation>
    </message>
    <message>
        <source>Select source</source>
        <translation>Choisir la source</translation>
    </message>
    <message>
        <source>selects the directory which contains the files to be processed</source>
        <translation>choisit le dossier qui contient les fichiers à traiter</translation>
    </message>
    <message>
        <source>Source = target</source>
        <translation>Source = cible</translation>
    </message>
    <message>
        <source>set sourcedirectory to targetdirectory</source>
        <translation>prend le dossier cible comme dossier source</translation>
    </message>
    <message>
        <source>include subdirectories</source>
        <translation>inclure les sous-dossiers</translation>
    </message>
    <message>
        <source>includes all existing subdirectories from the source</source>
        <translation>inclut tous les sous-dossiers de la source</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>adds the chosen filetypes from the source to the list</source>
        <translation>ajoute à la liste les fichiers de la source des types choisis</translation>
    </message>
    <message>
        <source>Remove selection</source>
        <translation>Retirer la sélection</translation>
    </message>
    <message>
        <source>remove the selected files from the list</source>
        <translation>retire les fichiers sélectionnés de la liste</translation>
    </message>
    <message>
        <source>Crop selection</source>
        <translation>Garder la sélection</translation>
    </message>
    <message>
        <source>deletes the unselected files from the list</source>
        <translation>retire de la liste les fichiers non sélectionnés</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>Vider la liste</translation>
    </message>
    <message>
        <source>clears the complete file list</source>
        <translation>vide toute la liste des fichiers</translation>
    </message>
    <message>
        <source>use width and height</source>
        <translation>utiliser la largeur et la hauteur</translation>
    </message>
    <message>
        <source>width prop.</source>
        <translation>largeur prop.</translation>
    </message>
    <message>
        <source>the image will be scaled to the selected width, the height is proportionally calculated</source>
        <translation>l&apos;image est mise à l&apos;échelle à la largeur choisie, la hauteur est calculée proportionnellement</translation>
    </message>
    <message>
        <source>height prop.</source>
        <translation>hauteur prop.</translation>
    </message>
    <message>
        <source>the image will be scaled to the selected height, the width is proportionally calculated</source>
        <translation>l&apos;image est mise à l&apos;échelle à la hauteur choisie, la largeur est calculée proportionnellement</translation>
    </message>
    <message>
        <source>proportionally</source>
        <translation>proportionnel</translation>
    </message>
    <message>
        <source>the image will be scaled proportionally until the selected width OR height is reached</source>
        <translation>l&apos;image est mise à l&apos;échelle proportionnellement jusqu&apos;à atteindre la largeur OU la hauteur choisie</translation>
    </message>
    <message>
        <source>stretch</source>
        <translation>étirer</translation>
    </message>
    <message>
        <source>the image will be exactly resized to selected dimensions</source>
        <translation>l&apos;image est redimensionnée exactement aux dimensions choisies</translation>
    </message>
    <message>
        <source>remove unnecessary borders</source>
        <translation>retirer les bords inutiles</translation>
    </message>
    <message>
        <source>unicolored borders will be removed automatically</source>
        <translation>les bords unis sont retirés automatiquement</translation>
    </message>
    <message>
        <source>Select target</source>
        <translation>Choisir la cible</translation>
    </message>
    <message>
        <source>selects the directory where the processed files will be stored</source>
        <translation>choisit le dossier où enregistrer les fichiers traités</translation>
    </message>
    <message>
        <source>Target = source</source>
        <translation>Cible = source</translation>
    </message>
    <message>
        <source>set targetdirectory to sourcedirectory</source>
        <translation>prend le dossier source comme dossier cible</translation>
    </message>
    <message>
        <source>JPEG output</source>
        <translation>Sortie JPEG</translation>
    </message>
    <message>
        <source>.JPG files are created</source>
        <translation>des fichiers .JPG sont créés</translation>
    </message>
    <message>
        <source>BMP output</source>
        <translation>Sortie BMP</translation>
    </message>
    <message>
        <source>.BMP files are created</source>
        <translation>des fichiers .BMP sont créés</translation>
    </message>
    <message>
        <source>Interpolate</source>
        <translation>Interpoler</translation>
    </message>
    <message>
        <source>starts the scaling process</source>
        <translation>lance la mise à l&apos;échelle</translation>
    </message>
    <message>
        <source>visual progress control</source>
        <translation>suivi visuel de la progression</translation>
    </message>
    <message>
        <source>shows the current state of the task in an extra window</source>
        <translation>affiche l&apos;état actuel de la tâche dans une fenêtre séparée</translation>
    </message>
    <message>
        <source>Stop process</source>
        <translation>Interrompre</translation>
    </message>
    <message>
        <source>stops processing as fast as possible</source>
        <translation>interrompt le traitement au plus vite</translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation>Enregistrer les paramètres</translation>
    </message>
    <message>
        <source>saves the settings in the registry</source>
        <translation>enregistre les paramètres dans le registre</translation>
    </message>
    <message>
        <source>Load settings</source>
        <translation>Charger les paramètres</translation>
    </message>
    <message>
        <source>loads the saved settings from registry</source>
        <translation>charge les paramètres enregistrés dans le registre</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>Paramètres par défaut</translation>
    </message>
    <message>
        <source>restores all settings to default</source>
        <translation>rétablit tous les paramètres par défaut</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>À &amp;propos...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>exits the program</source>
        <translation>quitte le programme</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>displays the onlinehelp</source>
        <translation>affiche l&apos;aide en ligne</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Programme</translation>
    </message>
    <message>
        <source>Directories</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Traitement</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>1. Select sourcefiles</source>
        <translation>1. Choisir les fichiers source</translation>
    </message>
    <message>
        <source>2. Scaling settings</source>
        <translation>2. Paramètres de mise à l&apos;échelle</translation>
    </message>
    <message>
        <source>3. Output settings</source>
        <translation>3. Paramètres de sortie</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>Qualité JPEG :</translation>
    </message>
    <message>
        <source>4. Start</source>
        <translation>4. Démarrer</translation>
    </message>
    <message>
        <source>marked %1 of %2 files</source>
        <translation>%1 fichiers marqués sur %2</translation>
    </message>
    <message>
        <source>Select source directory :</source>
        <translation>Choisissez le dossier source :</translation>
    </message>
    <message>
        <source>Select target directory :</source>
        <translation>Choisissez le dossier cible :</translation>
    </message>
    <message>
        <source>The directory &quot;%1&quot; does not exist. Shall it be created?</source>
        <translation>Le dossier « %1 » n&apos;existe pas. Faut-il le créer ?</translation>
    </message>
    <message>
        <source>The directory &quot;%1&quot; could not be created.</source>
        <translation>Impossible de créer le dossier « %1 ».</translation>
    </message>
    <message>
        <source>Please choose a source directory first.</source>
        <translation>Veuillez d&apos;abord choisir un dossier source.</translation>
    </message>
    <message>
        <source>The source directory &quot;%1&quot; does not exist.</source>
        <translation>Le dossier source « %1 » n&apos;existe pas.</translation>
    </message>
    <message>
        <source>sorting ...</source>
        <translation>tri ...</translation>
    </message>
    <message>
        <source>The file list is empty: add pictures first.</source>
        <translation>La liste des fichiers est vide : ajoutez d&apos;abord des images.</translation>
    </message>
    <message>
        <source>The width &quot;%1&quot; is not a number.</source>
        <translation>La largeur « %1 » n&apos;est pas un nombre.</translation>
    </message>
    <message>
        <source>The height &quot;%1&quot; is not a number.</source>
        <translation>La hauteur « %1 » n&apos;est pas un nombre.</translation>
    </message>
    <message>
        <source>The width must be at least 1 pixel.</source>
        <translation>La largeur doit être d&apos;au moins 1 pixel.</translation>
    </message>
    <message>
        <source>The height must be at least 1 pixel.</source>
        <translation>La hauteur doit être d&apos;au moins 1 pixel.</translation>
    </message>
    <message>
        <source>Please choose a target directory first.</source>
        <translation>Veuillez d&apos;abord choisir un dossier cible.</translation>
    </message>
    <message>
        <source>The target directory &quot;%1&quot; does not exist.</source>
        <translation>Le dossier cible « %1 » n&apos;existe pas.</translation>
    </message>
    <message>
        <source>Initializing ...</source>
        <translation>Initialisation ...</translation>
    </message>
    <message>
        <source>All pictures have been processed.</source>
        <translation>Toutes les images ont été traitées.</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>JPEG&apos;s will be added</source>
        <translation>les fichiers JPEG seront ajoutés</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>Bitmap&apos;s will be added</source>
        <translation>les fichiers bitmap seront ajoutés</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>GIF</translation>
    </message>
    <message>
        <source>GIF&apos;s will be added</source>
        <translation>les fichiers GIF seront ajoutés</translation>
    </message>
    <message>
        <source>xMF</source>
        <translation>xMF</translation>
    </message>
    <message>
        <source>EMF&apos;s and WMF&apos;s will be added</source>
        <translation>les fichiers EMF et WMF seront ajoutés</translation>
    </message>
    <message>
        <source>Icon</source>
        <translation>Icône</translation>
    </message>
    <message>
        <source>Icon&apos;s will be added</source>
        <translation>les icônes seront ajoutées</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>PNG&apos;s will be added</source>
        <translation>les fichiers PNG seront ajoutés</translation>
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
        <translation>Impossible d&apos;écrire les paramètres dans « %1 ».</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP</translation>
    </message>
    <message>
        <source>WebP pictures will be added</source>
        <translation>les images WebP seront ajoutées</translation>
    </message>
    <message>
        <source>HEIC</source>
        <translation>HEIC</translation>
    </message>
    <message>
        <source>HEIF/HEIC pictures will be added</source>
        <translation>les images HEIF/HEIC seront ajoutées</translation>
    </message>
    <message>
        <source>AVIF</source>
        <translation>AVIF</translation>
    </message>
    <message>
        <source>AVIF pictures will be added</source>
        <translation>les images AVIF seront ajoutées</translation>
    </message>
    <message>
        <source>JXL</source>
        <translation>JXL</translation>
    </message>
    <message>
        <source>JPEG XL pictures will be added</source>
        <translation>les images JPEG XL seront ajoutées</translation>
    </message>
    <message>
        <source>RAW</source>
        <translation>RAW</translation>
    </message>
    <message>
        <source>Camera raw files will be added</source>
        <translation>les fichiers RAW d&apos;appareil photo seront ajoutés</translation>
    </message>
    <message>
        <source>switch &quot;remove unnecessary borders&quot; off and scale it again to keep them</source>
        <translation>désactivez « retirer les bords inutiles » et redimensionnez-la pour les garder</translation>
    </message>
</context>
<context>
    <name>paravis::scaler_ui::TFrm_Progress</name>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>closes the progress form</source>
        <translation>ferme la fenêtre de progression</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>chargement</translation>
    </message>
    <message>
        <source>removing borders</source>
        <translation>retrait des bords</translation>
    </message>
    <message>
        <source>scaling</source>
        <translation>mise à l&apos;échelle</translation>
    </message>
</context>
<context>
    <name>paravis::tFrm_Preview</name>
    <message>
        <source>picture preview</source>
        <translation>aperçu de l&apos;image</translation>
    </message>
</context>
<context>
    <name>paravis::tFrm_Wait</name>
    <message>
        <source>Please Wait ...</source>
        <translation>Veuillez patienter ...</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <source>Abortion</source>
        <translation>Abandon</translation>
    </message>
    <message>
        <source>Do you really want to abort this process?</source>
        <translation>Voulez-vous vraiment abandonner ce traitement ?</translation>
    </message>
</context>
<context>
    <name>paravis::tKeepRulesDialog</name>
    <message>
        <source>quality: the best picture</source>
        <translation>qualité : la meilleure image</translation>
    </message>
    <message>
        <source>quality: the poorest picture</source>
        <translation>qualité : la moins bonne image</translation>
    </message>
    <message>
        <source>resolution: the most pixels</source>
        <translation>résolution : le plus de pixels</translation>
    </message>
    <message>
        <source>resolution: the fewest pixels</source>
        <translation>résolution : le moins de pixels</translation>
    </message>
    <message>
        <source>size: the largest file</source>
        <translation>taille : le plus gros fichier</translation>
    </message>
    <message>
        <source>size: the smallest file</source>
        <translation>taille : le plus petit fichier</translation>
    </message>
    <message>
        <source>date: the oldest file</source>
        <translation>date : le fichier le plus ancien</translation>
    </message>
    <message>
        <source>date: the newest file</source>
        <translation>date : le fichier le plus récent</translation>
    </message>
    <message>
        <source>type: the first in the type order (JPEG first)</source>
        <translation>type : le premier dans l&apos;ordre des types (JPEG d&apos;abord)</translation>
    </message>
    <message>
        <source>type: the last in the type order</source>
        <translation>type : le dernier dans l&apos;ordre des types</translation>
    </message>
    <message>
        <source>path: the shortest path</source>
        <translation>chemin : le chemin le plus court</translation>
    </message>
    <message>
        <source>path: the longest path</source>
        <translation>chemin : le chemin le plus long</translation>
    </message>
    <message>
        <source>folders: below the earliest preferred folder</source>
        <translation>dossiers : sous le premier dossier préféré</translation>
    </message>
    <message>
        <source>folders: below the latest preferred folder</source>
        <translation>dossiers : sous le dernier dossier préféré</translation>
    </message>
    <message>
        <source>name: a name matching no losing pattern</source>
        <translation>nom : un nom qu&apos;aucun motif perdant ne désigne</translation>
    </message>
    <message>
        <source>name: a name matching a losing pattern</source>
        <translation>nom : un nom qu&apos;un motif perdant désigne</translation>
    </message>
    <message>
        <source>Mark by rule</source>
        <translation>Marquer selon des règles</translation>
    </message>
    <message>
        <source>Of each group the picture the rules choose is kept and the others are marked. The first ticked rule decides; on a tie the next one, and the last tie goes to the first picture of the group. Drag the rules into order. Pictures in reference folders are never marked.</source>
        <translation>De chaque groupe, l&apos;image que choisissent les règles est gardée et les autres sont marquées. La première règle cochée décide ; en cas d&apos;égalité la suivante, et la dernière égalité revient à la première image du groupe. Faites glisser les règles dans leur ordre. Les images des dossiers de référence ne sont jamais marquées.</translation>
    </message>
    <message>
        <source>reverse</source>
        <translation>inverser</translation>
    </message>
    <message>
        <source>keeps the other end of the selected rule</source>
        <translation>garde l&apos;autre extrémité de la règle sélectionnée</translation>
    </message>
    <message>
        <source>Preferred folders, one per line, the first wins:</source>
        <translation>Dossiers préférés, un par ligne, le premier l&apos;emporte :</translation>
    </message>
    <message>
        <source>Names that lose, one pattern per line (* and ?):</source>
        <translation>Noms qui perdent, un motif par ligne (* et ?) :</translation>
    </message>
</context>
<context>
    <name>paravis::tLiveToleranceBar</name>
    <message>
        <source>Colour tolerance</source>
        <translation>Tolérance de couleur</translation>
    </message>
    <message>
        <source>Disturbance tolerance</source>
        <translation>Tolérance de perturbation</translation>
    </message>
    <message>
        <source>Search again</source>
        <translation>Rechercher à nouveau</translation>
    </message>
    <message>
        <source>Beyond the searched tolerance (colour up to %1, disturbance up to %2): the groups shown are those of the last tolerance within it.</source>
        <translation>Au-delà de la tolérance recherchée (couleur jusqu&apos;à %1, perturbation jusqu&apos;à %2) : les groupes affichés sont ceux de la dernière tolérance comprise.</translation>
    </message>
</context>
<context>
    <name>paravis::tMetadataPanel</name>
    <message>
        <source>Date taken</source>
        <translation>Date de prise de vue</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Appareil photo</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Objectif</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Exposition</translation>
    </message>
    <message>
        <source>GPS position</source>
        <translation>Position GPS</translation>
    </message>
    <message>
        <source>Orientation tag</source>
        <translation>Balise d&apos;orientation</translation>
    </message>
    <message>
        <source>Colour profile</source>
        <translation>Profil de couleur</translation>
    </message>
    <message>
        <source>File date</source>
        <translation>Date du fichier</translation>
    </message>
    <message>
        <source>as stored</source>
        <translation>telle qu&apos;enregistrée</translation>
    </message>
    <message>
        <source>mirrored</source>
        <translation>en miroir</translation>
    </message>
    <message>
        <source>turned 180°</source>
        <translation>tournée de 180°</translation>
    </message>
    <message>
        <source>upside down</source>
        <translation>à l&apos;envers</translation>
    </message>
    <message>
        <source>mirrored, turned 270°</source>
        <translation>en miroir, tournée de 270°</translation>
    </message>
    <message>
        <source>turned 90°</source>
        <translation>tournée de 90°</translation>
    </message>
    <message>
        <source>mirrored, turned 90°</source>
        <translation>en miroir, tournée de 90°</translation>
    </message>
    <message>
        <source>turned 270°</source>
        <translation>tournée de 270°</translation>
    </message>
    <message>
        <source>no</source>
        <translation>non</translation>
    </message>
    <message>
        <source>yes: %1, %2</source>
        <translation>oui : %1, %2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>(metadata partly unreadable)</source>
        <translation>(métadonnées en partie illisibles)</translation>
    </message>
    <message>
        <source>Date taken: %1</source>
        <translation>Date de prise de vue : %1</translation>
    </message>
    <message>
        <source>Camera: %1</source>
        <translation>Appareil photo : %1</translation>
    </message>
    <message>
        <source>Size: %1 x %2, %3 KB</source>
        <translation>Taille : %1 x %2, %3 Ko</translation>
    </message>
    <message>
        <source>GPS position: %1</source>
        <translation>Position GPS : %1</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>oui</translation>
    </message>
</context>
<context>
    <name>paravis::tThumbDelegate</name>
    <message>
        <source>turned 90°</source>
        <translation>tournée de 90°</translation>
    </message>
    <message>
        <source>turned 180°</source>
        <translation>tournée de 180°</translation>
    </message>
    <message>
        <source>turned 270°</source>
        <translation>tournée de 270°</translation>
    </message>
    <message>
        <source>mirrored</source>
        <translation>en miroir</translation>
    </message>
    <message>
        <source>mirrored, turned 90°</source>
        <translation>en miroir, tournée de 90°</translation>
    </message>
    <message>
        <source>upside down</source>
        <translation>à l&apos;envers</translation>
    </message>
    <message>
        <source>mirrored, turned 270°</source>
        <translation>en miroir, tournée de 270°</translation>
    </message>
</context>
<context>
    <name>tQtDialogs</name>
    <message>
        <source>Open as read-only</source>
        <translation>Ouvrir en lecture seule</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist.
Do you want to create it?</source>
        <translation>« %1 » n&apos;existe pas.
Voulez-vous le créer ?</translation>
    </message>
</context>
</TS>
