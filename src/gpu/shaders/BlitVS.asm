// struct VSOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };
// VSOut main(float2 Pos : POSITION, float2 Tex : TEXCOORD0) {
//     VSOut o;
//     o.Pos = float4(Pos, 0, 1);
//     o.Tex = Tex;
//     return o;
// }
vs_5_0
.input POSITION 0 v0 xy float none
.input TEXCOORD 0 v1 xy float none
.output SV_POSITION 0 o0 xyzw float position
.output TEXCOORD 0 o1 xy float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input v0.xy
dcl_input v1.xy
dcl_output_siv o0.xyzw, position
dcl_output o1.xy
mov o0.xy, v0.xyxx
mov o0.zw, l(0, 0, 0, 1.0)
mov o1.xy, v1.xyxx
ret
