" Quonfield Story Kit: story scripts are checked with storycomp (:make).
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1
compiler storycomp
" The player needs one blank between words and keeps every other byte.
setlocal noexpandtab textwidth=0
let b:undo_ftplugin = 'setlocal makeprg< errorformat< expandtab< textwidth<'
