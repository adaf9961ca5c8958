<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>use extended scan properties</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanRun</name>
    <message>
        <source>Zoomwell could not be found! Would you like to search for the application yourself?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the ZOOMWELL.EXE :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoomwell Application (zoomwell)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file type for scanning was selected!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a directory which should be scanned first!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Paravis main form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>result form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>extended scan properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scan statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>quality check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>starting execution</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFrm_AddProgress</name>
    <message>
        <source>Thread</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Machine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>% (MB)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFrm_ScanStats</name>
    <message>
        <source>Start :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duration :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>files found :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>picture files :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>new in database :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>updated in database :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>analyzed pictures :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>amount analyzed [GB] :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>analyze speed [MB/s] :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis</name>
    <message>
        <source>The report address &quot;%1&quot; is not valid.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reports are sent only to https addresses, not to &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The following unhandled error occured during processing. You may send a detailed internal error-backtrace to the developers per internet if you want to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An internal error occurred:
%1

Details: &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFra_Search</name>
    <message>
        <source>no tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>small tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>normal tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>higher tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>generally high tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>high disturbance tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>extremely high color tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>extremely high disturbance tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>user defined</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>user defined tolerance setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>applies the tolerance setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>include subdirectories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>also include subdirectories in search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exclusive search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>don&apos;t compare pictures in &quot;inbound&quot;-folder(s) with each other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only compare pictures which have the same dimensions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color tolerance :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disturbance tolerance :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trash threshold :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scales colour and disturbance tolerance together</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the largest summed difference two similar pictures may have</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inbound directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only compare following &quot;inbound directory&quot; with the complete database :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>direct file compare (CRC compare)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_AddProgress</name>
    <message>
        <source>Scan progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanned :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Queued :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processed :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stack :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_ESP</name>
    <message>
        <source>Extended Scan Properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use extended scan properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imagesize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This setting enables you to skip too small pictures, e.g. Thumbnails, which should not be compared and therefore don&apos;t have to be scanned and analyzed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width  [ x ] :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pixel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height  [ y ] :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictures must have the minimum width AND minimum height to be scanned.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictures must consist at least of the entered number of pixels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply settings on current database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>when you click apply, all images which don&apos;t meet the new settings are removed from the database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Fehler</name>
    <message>
        <source>error protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>send errors to developers...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This will sequentially popup %1 error message windows, each giving you the opportunity to send a detailed error report to the developers of Paravis per internet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you really want to proceed with this operation?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Main</name>
    <message>
        <source>open database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>opens an existing or a new database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>create new database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>creates a new Database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>close database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>closes the active database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use orphans</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>makes orphans visible for the search process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stop process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stops the current process as fast as possible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scan pictures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scans the selected directories for new or changed pictures.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>select directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>selects the directory which should be scanned for files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use extended scan properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>uses extended scan properties for the scan process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>setup extended scan properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>displays the setup dialog for extended scan properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>database overview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>displays an overview of all files in the database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>search duplicates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>starts the search process for duplicates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reorganization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>removes orphaned files from the database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>link database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>links an additional database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>save combination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>saves the database combination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>deselect all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clear all selections</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>select subdirectories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>selects all subdirectories of the selected one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invert selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>toggles the selection for each directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove selected directories from database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>program options and engine hosts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exits the program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>opens the documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. open database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2. scan pictures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3. find duplicates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extras</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GIF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BMP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>xMF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TGA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PSD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PSP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PPM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG2000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{none}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paravis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recognize %1 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open an existing picture database, or create a new one. A database holds one record with a small colour fingerprint for every picture that was scanned into it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>! Database is opened in Read-Only Mode !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orphans are records whose picture file was not found when the database was opened. &quot;use orphans&quot; makes them visible for the search again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan a folder for new or changed pictures. Unchanged pictures are skipped, so a second scan of the same folder is quick.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Directories </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only scan pictures in this directory :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scan directories already included in the database for new pictures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>process subdirectories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Picture types </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the tolerances and search the database for similar pictures. The result window shows them in groups: look at them, mark the inferior copies and delete them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Database overview </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows every picture of the database in one list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Link database </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adds the pictures of a further database to the open one, so that both are searched together. The combination is read-only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Save combination </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saves the list of linked databases as a combination file, which opens them all together next time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Reorganization </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removes the records of pictures that no longer exist and rewrites the database file in path order.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Remove directories </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick the directories whose records should be removed from the database. Their subdirectories stay unless they are ticked too.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter password to restore the application:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unlock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Statistic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>picture types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>apply extended scan properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{Combination}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load Database! (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Paravis database :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paravis database (*.pvi *.PVI *.mpv *.MPV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 orphans have been unlocked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a directory which should be scanned first!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the directory which should be scanned first!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select directory which should be scanned :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database will be reorganized after this process!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database cannot be reorganized because its opened in read-only mode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Paravis database which should be linked :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paravis database combination (*.mpv *.MPV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no directory selected in the list above!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Following paths will be deleted from the database: &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select all sub paths starting with following base path:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a password which will be required to restore the application:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Options</name>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adds an additional DCOM-Zoomwell-Server (select)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>add manually</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more Threads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fewer Threads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>move faulty picture files into the following directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ask for password when minimizing or restoring the application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Miscellaneous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the directory to which faulty images should be moved to:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Filing </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>moves undecodable imagefiles to the specified directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Protection </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Memory Management </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>slower</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>less consuming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>faster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more consuming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changes to this value take effect when a new db is loaded (requires unload of current db)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Machine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Machines :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threads :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAM :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CA file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Define Zoomwell-Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter machinename or IP address :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GHz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Result</name>
    <message>
        <source>grouped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>compresses the groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>quality check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the quality check comes in a later version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>deselect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>deselects all files which are marked for deletetion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>overkill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>marks all files, except the first one per group, to be deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all marked files will be deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>delete permanently...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all marked files will be deleted for good, not moved to the trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>move...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all marked files will be moved to a directory of your choice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>copy...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all marked files will be copied to a directory of your choice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove selected file from crc blacklist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>removes this entry from the crc blacklist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>toggle &quot;to delete&quot;-status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>marks the selected file(s) to be deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove group from list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>export result to file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>select all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hide picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hides the displayed picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>display JPEG&apos;s in full size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>display JPEG&apos;s in half size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>display JPEG&apos;s in quarter size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>display JPEG&apos;s in eighth size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zoom on mousewheel scroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Leveling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>automatic color balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>save picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>saves the picture as JPEG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open with default application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minimize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minimizes the program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stop process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stops the current process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>closes the window and cancels the current process if there is one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Idle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lower</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Higher</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>thumb size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Sort by </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>path + filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>picture -type/-size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>width &amp;&amp; height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRC32</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date   |  CRC  |   Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database - overview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading image ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select file to export result data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; exists already.
Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The result was exported to &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move the marked files to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the marked files to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The files will be deleted permanently: they do not go to the trash and cannot be restored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Every picture of %n group(s) is marked: these groups would lose every copy.
Do you really want to delete all of them?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2 files not done, see the error protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was done, see the error protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system refused the priority &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_ScanStats</name>
    <message>
        <source>Scan statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::TFrm_Splash</name>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::Tfrm_ErrorMessage</name>
    <message>
        <source>Double click copies this text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simple Error Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detailled Error Backtrace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>send error report (via internet)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save report...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fehler beim Versenden des Fehlerreports! (Vorraussetzung ist eine bestehende Internetverbindung!)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No answer within %1 s.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server answered %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error reports (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The report could not be written to &quot;%1&quot;:
%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::scaler_ui::TFrm_Main</name>
    <message>
        <source>main datamodule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>main form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>progress form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>selects the directory which contains the files to be processed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source = target</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set sourcedirectory to targetdirectory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>include subdirectories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>includes all existing subdirectories from the source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adds the chosen filetypes from the source to the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove the selected files from the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crop selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>deletes the unselected files from the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clears the complete file list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use width and height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>width prop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image will be scaled to the selected width, the height is proportionally calculated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>height prop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image will be scaled to the selected height, the width is proportionally calculated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>proportionally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image will be scaled proportionally until the selected width OR height is reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stretch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image will be exactly resized to selected dimensions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove unnecessary borders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unicolored borders will be removed automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select target</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>selects the directory where the processed files will be stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target = source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set targetdirectory to sourcedirectory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.JPG files are created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BMP output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.BMP files are created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interpolate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>starts the scaling process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>visual progress control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>shows the current state of the task in an extra window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stops processing as fast as possible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>saves the settings in the registry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>loads the saved settings from registry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>restores all settings to default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exits the program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>displays the onlinehelp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. Select sourcefiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2. Scaling settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3. Output settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4. Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>marked %1 of %2 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select source directory :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select target directory :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The directory &quot;%1&quot; does not exist. Shall it be created?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The directory &quot;%1&quot; could not be created.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please choose a source directory first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The source directory &quot;%1&quot; does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sorting ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file list is empty: add pictures first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The width &quot;%1&quot; is not a number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The height &quot;%1&quot; is not a number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The width must be at least 1 pixel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The height must be at least 1 pixel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please choose a target directory first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The target directory &quot;%1&quot; does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initializing ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All pictures have been processed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG&apos;s will be added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BMP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitmap&apos;s will be added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GIF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GIF&apos;s will be added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>xMF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EMF&apos;s and WMF&apos;s will be added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icon&apos;s will be added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG&apos;s will be added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TGA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PPM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PSD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PSP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JP2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings could not be written to &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::scaler_ui::TFrm_Progress</name>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>closes the progress form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>removing borders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scaling</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::tFrm_Preview</name>
    <message>
        <source>picture preview</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>paravis::tFrm_Wait</name>
    <message>
        <source>Please Wait ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abortion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you really want to abort this process?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tQtDialogs</name>
    <message>
        <source>Open as read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist.
Do you want to create it?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
