# fish completion for pendrel-export

function __pendrel_export_zones
    echo local
    echo utc
    if test -r /usr/share/zoneinfo/tzdata.zi
        awk '$1 == "Z" { print $2 } $1 == "L" { print $3 }' /usr/share/zoneinfo/tzdata.zi
    end
end

set -l c complete -c pendrel-export
# Sources are files and folders of mail.
$c -F
$c -s o -l output -r -a '(__fish_complete_directories)' -d 'Folder for the PDFs'
$c -l tree -d 'Mirror the folders below the output folder'
$c -l resume -d 'Go on with the run in the output folder: skip complete PDFs'
$c -l overwrite -d 'The output folder may hold another run: write this one over it'
$c -l attachments -x -a 'list\t"Name them in the header block" embed\t"Also put them inside the PDF" save\t"Also write them beside the PDF" append\t"As pages after the message, else embedded" documents\t"Numbered documents after the message"' -d 'What becomes of attachments'
$c -l embed-original -d 'Also put the message itself inside the PDF'
$c -l items -x -a 'mail\t"Mail only" all\t"Contacts, appointments, ... too"' -d 'Which items become PDFs'
$c -l timezone -x -a '(__pendrel_export_zones)' -d 'The clock the Sent time is printed by'
$c -l paper -x -a 'a4\t"A4 (the default)" letter\t"US Letter" legal\t"US Legal"' -d 'The page size of the printout'
$c -l page-numbers -d '"Page N of M" at the foot of every page'
$c -l pdfa -d 'Make every PDF an archival PDF (PDF/A-3b)'
$c -l bates -x -d 'A number on each page: PREFIX[:START[:DIGITS]]'
$c -l name -x -a 'subject\t"Its subject and number" bates\t"Its first Bates number"' -d 'What each PDF is named after'
$c -l load-file -r -a '(__fish_complete_directories)' -d "A production's load files in DIR"
$c -l custodian -x -d 'Whose mail it is, for the load file'
$c -l count-pages -r -a '(__fish_complete_directories)' -d 'A first pass: count the pages of each message into DIR'
$c -l counted-pages -r -a '(__fish_complete_directories)' -d "Number the shards' pages from the counts in DIR"
$c -l folder -x -d 'Only messages in a folder matching GLOB'
$c -l since -x -d 'Only messages dated from DATE (YYYY-MM-DD)'
$c -l until -x -d 'Only messages dated up to DATE (YYYY-MM-DD)'
$c -l find -x -d 'Only messages holding TEXT'
$c -l dedup -d 'Leave out copies of earlier messages'
$c -l shard -x -d 'Only share K of N'
$c -s j -l jobs -x -d 'Pages rendered at once (1-64)'
$c -s q -l quiet -d 'No progress bar and no summary'
$c -l progress -d 'A line for each tenth of the run without a terminal'
$c -l report -r -F -d 'A CSV (or .jsonl) line per item'
$c -l merge-reports -d "Merge the reports of a run's shards"
$c -s h -l help -d 'Show the usage in short'
$c -l version -d 'Show the version'
