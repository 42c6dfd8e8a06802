# A fetch loop shaped like the core's (the instance without a trace), for the
# check of its place: with STRADDLE=1 it begins 39 bytes into a 64-byte line
# and runs into the next, with STRADDLE=0 it begins a line. It ends with a
# jump back to the function before it, a tail call and no loop.
	.text
	.type	_Z14EndTaskAtFetchv, @function
_Z14EndTaskAtFetchv:
	ret
	.size	_Z14EndTaskAtFetchv, .-_Z14EndTaskAtFetchv
	.p2align 6
	.type	_ZN12_GLOBAL__N_111RunCommandsILb0EEEvv, @function
_ZN12_GLOBAL__N_111RunCommandsILb0EEEvv:
	pushq	%rbx
	leaq	State(%rip), %rbx
.if STRADDLE
	.skip	31, 0x90
.else
	.p2align 6
.endif
1:
	movq	0x40(%rbx), %rcx
	addl	$4, %edx
	movl	(%rcx,%rax), %eax
	movl	%eax, 0x24(%rbx)
	movl	(%rcx,%rdx), %edx
	shrl	$24, %eax
	movl	%edx, 0x28(%rbx)
	call	*0x80(%rbx,%rax,8)
	movzbl	0x2c(%rbx), %eax
	movl	0x20(%rbx), %esi
	movl	(%rbx,%rax,4), %eax
	leaq	8(%rax), %rcx
	movq	%rax, %rdx
	cmpq	%rcx, %rsi
	jae	1b
	popq	%rbx
	jmp	_Z14EndTaskAtFetchv
	.size	_ZN12_GLOBAL__N_111RunCommandsILb0EEEvv, .-_ZN12_GLOBAL__N_111RunCommandsILb0EEEvv
	.section	.note.GNU-stack,"",@progbits
