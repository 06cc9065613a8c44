" Quonfield Story Kit: a story script is NAME.txt beside its pictures and
" songs. A .txt file is taken for one when the folder holds LOGO.GDF (every
" story needs it) or the script's story file NAME.str.
function! s:IsStory(file) abort
  let l:dir = fnamemodify(a:file, ':p:h')
  return filereadable(fnamemodify(a:file, ':p:r') . '.str')
        \ || !empty(glob(l:dir . '/[Ll][Oo][Gg][Oo].[Gg][Dd][Ff]', 1, 1))
endfunction
autocmd BufNewFile,BufRead *.txt,*.TXT if s:IsStory(expand('<afile>')) | set filetype=qstory | endif
