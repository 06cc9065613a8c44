" Quonfield Story Kit: :make checks the story script with storycomp, run in
" the script's folder (where the story's files are looked for), and the
" quickfix list takes its warnings and errors:
"   NAME.txt:LINE:COLUMN: warning: WHAT
"   NAME.txt:LINE: error: WHAT
" storycomp's echo of the script is left out. A script written in Johab:
" let g:storycomp_utf8 = 0.
if exists('current_compiler')
  finish
endif
let current_compiler = 'storycomp'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

" One group, so that the pipe :make adds takes every line of it.
let s:prg = '{ cd %:p:h:S && echo "storycomp: Entering directory ''%:p:h''" && '
      \ . 'storycomp --check ' . (get(g:, 'storycomp_utf8', 1) ? '--utf8 ' : '')
      \ . '%:t:r:S 2>&1 >/dev/null; }'
execute 'CompilerSet makeprg=' . escape(s:prg, ' \|"')
" The messages name the script as it is in its folder, which the first line
" gives.
CompilerSet errorformat=%Dstorycomp:\ Entering\ directory\ '%f',
                       \%f:%l:%c:\ warning:\ %m,
                       \%f:%l:\ error:\ %m,
                       \%-G%.%#
