" Quonfield Story Kit: story scripts. The player carries out a line as a
" command when its first word is a command word (any case) followed by its
" operands, and CLS, SM, FI, FO and END by their first letters alone,
" whatever follows (a label FINALE fades in); PS, TS or M alone heads a block
" that storycomp counts. Every other line is a label, a comment, a blank line
" or a text line of the command before it.
if exists('b:current_syntax')
  finish
endif

syn case ignore

" A line of one word: a label (or a one-word text line).
syn match qstoryLabel /^[^ ]\+$/

" Commands compared whole: the word and the blank before their operands.
syn match qstoryCommand /^\%(PM\|TAS\|TAE\|VR\|VW\|VN\|GT\|MN\|M\|PS\|TS\|PI\|SPI\|TPI\|TAT\|BAND\|FSPI\|FPI\)\ze /
      \ nextgroup=qstoryOperands
" PS, TS and M alone: the head of a block, its lines up to a blank line.
syn match qstoryCommand /^\%(PS\|TS\|M\)$/
" Commands compared by their first letters.
syn match qstoryCommand /^\%(CLS\|SM\|FI\|FO\|END\)/ nextgroup=qstoryRest
syn match qstoryRest /[^ ]\+/ contained

syn match qstoryOperands / .*$/ contained contains=qstoryNumber,qstoryFile,qstoryNone
syn match qstoryNumber /\%(^\| \)\zs[-+]\=\d\+\ze\%( \|$\)/ contained
syn match qstoryFile /[^ ]\{1,8}\.\%(GDF\|PAL\|MID\)\>/ contained
syn match qstoryNone / \zsNONE\ze\%( \|$\)/ contained

" Talk animation switches inside text lines.
syn match qstoryTalk /\$[0-9]/

syn case match

hi def link qstoryCommand Statement
hi def link qstoryRest Todo
hi def link qstoryLabel Identifier
hi def link qstoryNumber Number
hi def link qstoryFile String
hi def link qstoryNone Constant
hi def link qstoryTalk Special

let b:current_syntax = 'qstory'
